#pragma once

#include <QIcon>

// The registered icon of an id; a null icon when none is registered.
QIcon IconById(int id);
