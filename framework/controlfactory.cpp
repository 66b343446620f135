/*
 * Turns one control of a dialog template into a Qt widget. CreateControl lets MakeWidget choose a
 * maker by the control's kind, then sets focus, enabled state and visibility in one place for all
 * kinds. The makers take their text and style bits from the template and hand the parent to Qt,
 * which deletes the widget along with it.
 */
#include "framework/controlfactory.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "framework/iconcache.h"
#include "framework/listviewstyle.h"
#include "framework/widgetcast.h"

namespace {

bool Has(const ControlTemplate& c, uint32_t style) {
    // True when any one of the given bits is set, so a mask of several bits is not tested as a
    // whole.
    return (c.styles & style) != 0;
}

QString Text(const ControlTemplate& c) {
    // A null text becomes an empty one; the bytes are read as UTF-8.
    return QString::fromUtf8(c.text ? c.text : "");
}

QWidget* MakeButton(const ControlTemplate& c, QWidget* parent) {
    auto* button = new QPushButton(Text(c), parent);
    // Enter goes to the dialog, which sends the default button's command.
    button->setAutoDefault(false);
    button->setDefault(c.kind == ControlKind::DefPushButton);
    return button;
}

QWidget* MakeEdit(const ControlTemplate& c, QWidget* parent) {
    // The password and right-aligned styles are read for the single-line edit only. CEdit's
    // LimitText and SetSel look for a QLineEdit too, so they do nothing on this widget.
    if (Has(c, kMultiline)) {
        auto* edit = new QPlainTextEdit(Text(c), parent);
        edit->setReadOnly(Has(c, kReadOnlyEdit));
        return edit;
    }
    auto* edit = new QLineEdit(Text(c), parent);
    edit->setReadOnly(Has(c, kReadOnlyEdit));
    if (Has(c, kPassword)) edit->setEchoMode(QLineEdit::Password);
    if (Has(c, kRight)) edit->setAlignment(Qt::AlignRight);
    return edit;
}

QWidget* MakeStatic(const ControlTemplate& c, QWidget* parent) {
    auto* label = new QLabel(Text(c), parent);
    // QLabel would otherwise guess the format and could render a text that holds tags as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // QLabel centres its text vertically unless told otherwise, so the top is asked for along with
    // the side.
    label->setAlignment((Has(c, kRight) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    if (Has(c, kBorder)) label->setFrameStyle(QFrame::Box | QFrame::Plain);
    return label;
}

QWidget* MakeIcon(const ControlTemplate& c, QWidget* parent) {
    // A text that is no number converts to 0, and icon 0 is then asked for.
    auto* label = new QLabel(parent);
    // The template's text names the icon resource, as "128".
    label->setPixmap(IconById(Text(c).toInt()).pixmap(32, 32));
    return label;
}

QWidget* MakeGroupBox(const ControlTemplate& c, QWidget* parent) {
    auto* group = new QGroupBox(Text(c), parent);
    // Drawn behind the controls it frames and never takes their clicks.
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame runs through the middle of the title, as the layouts expect:
    // a row just below the title stays inside the frame whatever the font.
    group->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; padding: 0 2px; }"));
    return group;
}

QWidget* MakeListView(const ControlTemplate& c, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    SetUpReportView(tree, Has(c, kSorted));
    // A row's context menu is its dialog's to fill; the window's own menu is
    // offered outside the list only.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    return tree;
}

QWidget* MakeListBox(const ControlTemplate& c, QWidget* parent) {
    auto* list = new QListWidget(parent);
    // The sorted style is only noted as a property. Qt's own sorting stays off, so the widget does
    // not reorder its rows by itself.
    list->setProperty(kSortedList, Has(c, kSorted));
    list->setSortingEnabled(false);
    list->setSelectionMode(Has(c, kExtendedSel) ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
    // Without kVScroll the bar stays hidden even when the rows do not fit.
    list->setVerticalScrollBarPolicy(Has(c, kVScroll) ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
    return list;
}

QWidget* MakeProgressBar(const ControlTemplate&, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    // A new QProgressBar stands below its minimum, in its reset state, until it is given a value;
    // this starts it at a true 0.
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

QWidget* MakeWidget(const ControlTemplate& c, QWidget* parent) {
    switch (c.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            return MakeButton(c, parent);
        case ControlKind::CheckBox:
            return new QCheckBox(Text(c), parent);
        case ControlKind::Edit:
            return MakeEdit(c, parent);
        case ControlKind::Static:
            return MakeStatic(c, parent);
        case ControlKind::Icon:
            return MakeIcon(c, parent);
        case ControlKind::GroupBox:
            return MakeGroupBox(c, parent);
        case ControlKind::ListView:
            return MakeListView(c, parent);
        case ControlKind::ListBox:
            return MakeListBox(c, parent);
        case ControlKind::ProgressBar:
            return MakeProgressBar(c, parent);
    }
    // Reached only by a kind value that has no case above. The plain widget spares CreateControl a
    // null check, and with no default label a compiler can warn when a new kind lacks its case.
    return new QWidget(parent);
}

}  // namespace

QWidget* CreateControl(const ControlTemplate& control, QWidget* parent) {
    QWidget* widget = MakeWidget(control, parent);
    // These four kinds only show something and keep the focus policy that Qt gave them.
    const bool focusable =
        control.kind != ControlKind::Static && control.kind != ControlKind::Icon &&
        control.kind != ControlKind::GroupBox && control.kind != ControlKind::ProgressBar;
    if (focusable) {
        // Without kTabStop the Tab key passes the control over, but a click still gives it the
        // focus.
        widget->setFocusPolicy(Has(control, kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    widget->setEnabled(!Has(control, kDisabled));
    // Under a parent that is not shown yet, true only lets the widget appear together with it,
    // while false keeps it hidden when the parent is shown. With a null parent, true would open
    // the widget at once as a window of its own.
    widget->setVisible(!Has(control, kHidden));
    return widget;
}
