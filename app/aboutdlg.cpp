/*
 * Hands dialog template 100 to the base class, which does the rest.
 */
#include "app/aboutdlg.h"

#include "res/resources.h"

namespace {
constexpr int kAboutTemplate = 100;
}

CAboutDlg::CAboutDlg() : CDialog(DialogTemplateById(kAboutTemplate)) {}
