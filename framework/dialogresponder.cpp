/*
 * Puts the program's questions to the user through Qt's message boxes and file and folder pickers.
 * Those calls block in a dialog's own event loop until the user answers, then turn the outcome
 * into the caller's types, with an empty optional for a cancelled pick. Balloons are passed on to
 * a presenter instead. Text changes between std::string and QString at this boundary.
 */
#include "framework/dialogresponder.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "framework/widgetcast.h"

namespace {

// No icon asked for: the exclamation icon, as the framework's own boxes have.
QMessageBox::Icon IconFor(UINT type) {
    // Bits 4 to 7 hold one icon value, not separate flags, so they are masked out and compared as
    // a whole.
    switch (type & 0xF0) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::Warning;
    }
}

QString DisplayText(const std::string& text) {
    return ToQt(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Each pattern in lower and in upper case too, for a dialog that would match
// them case-sensitively ("*.zvk" also finds "*.ZVK").
QString AnyCasePatterns(const std::string& patterns) {
    QStringList out;
    for (const QString& p : ToQt(patterns).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // "*.Zvk" gives "*.Zvk *.zvk *.ZVK", while "*.*" is the same in each variant and is added
        // once.
        for (const QString& variant : {p, p.toLower(), p.toUpper()}) {
            if (!out.contains(variant)) out << variant;
        }
    }
    return out.join(QLatin1Char(' '));
}

}  // namespace

int DialogResponder::MessageBox(const std::string& text, UINT type) {
    // The low four bits choose the buttons. A type other than MB_OKCANCEL gets a lone OK button,
    // and the result is then IDOK however the box is closed.
    const bool question = (type & 0x0F) == MB_OKCANCEL;
    QMessageBox box(IconFor(type), QStringLiteral("Zelvan"), DisplayText(text),
                    question ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    if (question) {
        const bool second = (type & MB_DEFBUTTON2) != 0;
        box.setDefaultButton(second ? QMessageBox::Cancel : QMessageBox::Ok);
        // Escape and the close box count as Cancel, so dismissing a question is not taken as
        // consent.
        box.setEscapeButton(QMessageBox::Cancel);
    }
    const int pressed = box.exec();
    return question && pressed != QMessageBox::Ok ? IDCANCEL : IDOK;
}

std::optional<std::string> DialogResponder::OpenFile(const OpenFileRequest& request) {
    QFileDialog dialog(nullptr, ToQt(request.title), ToQt(request.initialFolder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Names here are case-sensitive, the patterns are not meant to be.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // Qt reads the patterns from inside the parentheses, separated by spaces.
    dialog.setNameFilter(ToQt(request.filterName) + " (" + AnyCasePatterns(request.pattern) + ")");
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(request.defaultExtension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return FromQt(dialog.selectedFiles().constFirst());
}

std::optional<std::string> DialogResponder::BrowseFolder(const std::string& title,
                                                         const std::string& start) {
    const QString path = QFileDialog::getExistingDirectory(nullptr, ToQt(title), ToQt(start));
    // An empty path is how Qt reports a cancelled pick.
    if (path.isEmpty()) return std::nullopt;
    return FromQt(path);
}

void DialogResponder::ShowBalloon(const std::string& title, const std::string& text, UINT timeoutMs,
                                  DWORD infoFlags) {
    PresentBalloon(title, text, timeoutMs, infoFlags);
}

// The status line is on screen already.
void DialogResponder::StatusChanged(const std::string&) {}
