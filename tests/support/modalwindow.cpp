/*
 * Reads the title and labels of the visible modal window and clicks its buttons, asking Qt for
 * that window anew on each call. With no such window the title and the label list are empty and a
 * click reports false.
 */
#include "tests/support/modalwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace testsupport {

namespace {

QWidget* ModalWindow() {
    QWidget* w = QApplication::activeModalWidget();
    return w != nullptr && w->isVisible() ? w : nullptr;
}

}  // namespace

bool HasModalWindow() {
    return ModalWindow() != nullptr;
}

std::string ModalWindowTitle() {
    QWidget* w = ModalWindow();
    return w == nullptr ? std::string() : w->windowTitle().toStdString();
}

std::vector<std::string> ModalWindowLabels() {
    std::vector<std::string> texts;
    if (QWidget* w = ModalWindow()) {
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
        }
    }
    return texts;
}

bool ClickModalButton(const std::string& text) {
    QWidget* w = ModalWindow();
    if (w == nullptr) return false;
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        // An exact comparison: a mnemonic's ampersand must be part of `text`.
        if (button->text().toStdString() == text) {
            // Directly connected slots run before click returns and may close the window, so
            // nothing touches it afterwards.
            button->click();
            return true;
        }
    }
    return false;
}

}  // namespace testsupport
