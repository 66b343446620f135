#include "tests/support/modalcontrols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

namespace testsupport {
namespace {

QWidget* ModalWindow() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->isVisible() ? w : nullptr;
}

QLineEdit* NthEdit(int nth) {
    QWidget* w = ModalWindow();
    if (w == nullptr) return nullptr;
    const QList<QLineEdit*> edits = w->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    return nth >= 0 && nth < edits.size() ? edits[nth] : nullptr;
}

}  // namespace

bool SetModalEditText(int nth, const std::string& text) {
    QLineEdit* edit = NthEdit(nth);
    if (edit == nullptr) return false;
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
        if (button->text().toStdString() == text && nth-- == 0) {
            button->click();
            return true;
        }
    }
    return false;
}

}  // namespace testsupport
