#pragma once

#include <QWidget>

#include "framework/dialogtemplate.h"

// The Qt widget that stands for a template control, configured by its styles
// but not yet placed or wired.
QWidget* CreateControl(const ControlTemplate& control, QWidget* parent);
