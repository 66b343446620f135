/*
 * Polls the application's top-level widgets from a timer and reports the visible file dialog
 * whenever what it shows differs from the last report. Each tick fills a fresh view, compares it
 * with the stored one field by field, and calls the callback only on a difference. The ticks come
 * from Qt's event loop, so nothing is noticed while no loop runs.
 */
#include "tests/support/filedialogwatch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace testsupport {

namespace {

constexpr int kEveryMs = 20;

template <typename Control>
void AddTexts(const QFileDialog& dialog, std::vector<std::string>& texts) {
    for (const Control* control : dialog.findChildren<Control*>()) {
        if (!control->isVisible() || control->text().isEmpty()) continue;
        texts.push_back(QString(control->text()).remove(QLatin1Char('&')).toStdString());
    }
}

bool ViewOf(FileDialogView& view) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(top);
        if (dialog == nullptr || !dialog->isVisible()) continue;
        auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        // The first visible dialog decides; without a list model this tick yields no view, and the
        // next one tries again.
        if (list == nullptr || list->model() == nullptr) return false;
        view.folder = dialog->directory().absolutePath().toStdString();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex item = list->model()->index(row, 0, root);
            if (!(item.flags() & Qt::ItemIsEnabled)) continue;
            view.names.push_back(item.data().toString().toStdString());
        }
        AddTexts<QLabel>(*dialog, view.texts);
        AddTexts<QPushButton>(*dialog, view.texts);
        return true;
    }
    return false;
}

}  // namespace

struct FileDialogWatch::Timer {
    QTimer timer;
    FileDialogView last;
    // Lets the first view go out even if it equals the empty `last`.
    bool any = false;
};

FileDialogWatch::FileDialogWatch(std::function<void(const FileDialogView&)> seen)
    : m_timer(std::make_unique<Timer>()) {
    Timer* t = m_timer.get();
    // The raw pointer stays valid in the lambda: the QTimer that emits the signal is a member of
    // the same Timer and goes with it.
    QObject::connect(&t->timer, &QTimer::timeout, [t, seen = std::move(seen)] {
        FileDialogView view;
        if (!ViewOf(view)) return;
        if (t->any && view.folder == t->last.folder && view.names == t->last.names &&
            view.texts == t->last.texts) {
            return;
        }
        t->any = true;
        t->last = view;
        seen(view);
    });
    t->timer.start(kEveryMs);
}

// Defined here because unique_ptr can delete Timer only where the type is complete.
FileDialogWatch::~FileDialogWatch() = default;

}  // namespace testsupport
