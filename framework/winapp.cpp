#include "framework/winapp.h"

#include <cstdlib>

#include <QApplication>
#include <QStyle>

#include "framework/focusstyle.h"
#include "framework/qttranslations.h"
#include "framework/responder.h"

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run(int argc, char** argv) {
    // Headless, the program still runs: on Qt's platform without a screen.
    if (IsHeadless()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvan"));
    QApplication::setQuitOnLastWindowClosed(false);
    // The application owns the style.
    QApplication::setStyle(new FocusStyle(QApplication::style()->name()));
    const QtTranslations translations;
    InitInstance();
    return m_exitCode;
}

// The common controls and the control container need no set-up here.
void InitCommonControls() {}
void AfxEnableControlContainer() {}

void ProcessPendingEvents() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
