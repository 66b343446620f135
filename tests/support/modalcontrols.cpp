/*
 * Finds controls in the visible modal window and reads or changes them through Qt calls and
 * made-up key events. The window is looked up afresh on each call, so no widget pointer is kept
 * between calls, and a lookup that finds nothing ends in false, -1, an empty string or a default
 * view. Buttons are matched by their exact text, mnemonic ampersands included, and edits by their
 * position.
 */
#include "tests/support/modalcontrols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

namespace testsupport {

namespace {

QWidget* ModalWindow() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->isVisible() ? w : nullptr;
}

QAbstractButton* ModalButton(const std::string& text) {
    QWidget* w = ModalWindow();
    if (w == nullptr) return nullptr;
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        if (button->text().toStdString() == text) return button;
    }
    return nullptr;
}

QLineEdit* NthEdit(int nth) {
    QWidget* w = ModalWindow();
    if (w == nullptr) return nullptr;
    // Direct children only, unlike ModalEdit, which searches the whole tree: an edit inside a
    // combo box or spin box does not shift the numbering.
    const QList<QLineEdit*> edits = w->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    return nth >= 0 && nth < edits.size() ? edits[nth] : nullptr;
}

QLineEdit* ModalEdit() {
    QWidget* w = ModalWindow();
    return w == nullptr ? nullptr : w->findChild<QLineEdit*>();
}

}  // namespace

int ModalCheckState(const std::string& text) {
    // The first button with the text is cast, so a match that is not a check box gives -1 too.
    auto* box = qobject_cast<QCheckBox*>(ModalButton(text));
    if (box == nullptr) return -1;
    return box->isChecked() ? 1 : 0;
}

bool ModalButtonEnabled(const std::string& text) {
    QAbstractButton* button = ModalButton(text);
    return button != nullptr && button->isEnabled();
}

std::string ModalEditText() {
    QLineEdit* edit = ModalEdit();
    return edit == nullptr ? std::string() : edit->text().toStdString();
}

bool SetModalEditText(const std::string& text) {
    QLineEdit* edit = ModalEdit();
    if (edit == nullptr) return false;
    // With everything selected, insert replaces the old text as typing would, and the edit's
    // validator may refuse the result; true says only that an edit was found.
    edit->selectAll();
    edit->insert(QString::fromStdString(text));
    return true;
}

bool PressEscapeInModal() {
    QWidget* w = ModalWindow();
    if (w == nullptr) return false;
    // A window in which nothing has the focus gets the key itself.
    QWidget* target = w->focusWidget() != nullptr ? w->focusWidget() : w;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and takes no ownership, so the events can live on the stack.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return true;
}

bool CloseModalWindow() {
    QWidget* w = ModalWindow();
    if (w == nullptr) return false;
    // This only asks: a window may ignore its close event and stay open, and the result is still
    // true.
    w->close();
    return true;
}

FolderDialogView ModalFolderDialog() {
    FolderDialogView view;
    auto* dialog = qobject_cast<QFileDialog*>(ModalWindow());
    if (dialog == nullptr) return view;
    view.shown = true;
    view.title = dialog->windowTitle().toStdString();
    // Both are needed: the file mode governs what can be returned, the option what is listed.
    view.directoriesOnly = dialog->fileMode() == QFileDialog::Directory &&
                           dialog->testOption(QFileDialog::ShowDirsOnly);
    // Looked up by object name; a dialog without such a button counts as unable to make folders.
    const auto* newFolder = dialog->findChild<QAbstractButton*>("newFolderButton");
    view.canMakeFolder = !dialog->testOption(QFileDialog::ReadOnly) && newFolder != nullptr &&
                         newFolder->isVisible() && newFolder->isEnabled();
    return view;
}

bool AnswerModalFolderDialog(const std::string& folder) {
    auto* dialog = qobject_cast<QFileDialog*>(ModalWindow());
    if (dialog == nullptr) return false;
    if (folder.empty()) {
        dialog->reject();
        return true;
    }
    dialog->selectFile(QString::fromStdString(folder));
    // QFileDialog hides accept(); through QDialog it is still its own.
    static_cast<QDialog*>(dialog)->accept();
    return true;
}

bool SetModalEditText(int nth, const std::string& text) {
    QLineEdit* edit = NthEdit(nth);
    if (edit == nullptr) return false;
    // Unlike the insert used for the first edit, setText does not emit textEdited, so only
    // handlers of textChanged react.
    edit->setText(QString::fromStdString(text));
    return true;
}

std::string ModalEditText(int nth) {
    QLineEdit* edit = NthEdit(nth);
    return edit == nullptr ? std::string() : edit->text().toStdString();
}

bool ClickModalButtonNth(const std::string& text, int nth) {
    QWidget* w = ModalWindow();
    if (w == nullptr) return false;
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        // nth counts down only on buttons whose text matches: with nth 1 the first match lowers it
        // to 0 and the second is clicked.
        if (button->text().toStdString() == text && nth-- == 0) {
            button->click();
            return true;
        }
    }
    return false;
}

}  // namespace testsupport
