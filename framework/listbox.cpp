/*
 * Implements the list box on a QListWidget, which holds all the entries and their data. Each entry
 * carries its displayed text, the original bytes and a caller's number under separate roles. The
 * methods fetch the widget on each call and return a failure or empty value when there is none.
 * Indexes are current positions, so inserting or deleting shifts those that follow.
 */
#include "framework/listbox.h"

#include <QListWidget>

#include "framework/widgetcast.h"

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kBytesRole = Qt::UserRole + 1;  // the text exactly as given
constexpr int LB_ERR = -1;

// Reads the stored bytes rather than the displayed text, so sorting and GetText do not depend on
// the conversion to Qt's string.
std::string EntryText(const QListWidgetItem* entry) {
    return entry->data(kBytesRole).toByteArray().toStdString();
}

QListWidgetItem* Entry(const CListBox& box, int index) {
    auto* list = WidgetAs<QListWidget>(box);
    // QListWidget::item gives null past the end, so callers need only one null check for any bad
    // index.
    return list != nullptr && index >= 0 ? list->item(index) : nullptr;
}

// After the last entry whose text is not greater, in byte order.
int SortedPosition(const QListWidget* list, const std::string& text) {
    int at = 0;
    while (at < list->count() && EntryText(list->item(at)) <= text) ++at;
    // Equal texts keep their order of arrival: adding "b" to "a", "b", "c" gives position 2.
    return at;
}

int Insert(QListWidget* list, int at, const std::string& text) {
    auto* entry = new QListWidgetItem(ToQt(text));
    entry->setData(kBytesRole, QByteArray::fromStdString(text));
    entry->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
    list->insertItem(at, entry);
    return at;
}

}  // namespace

void CListBox::ResetContent() {
    if (auto* list = WidgetAs<QListWidget>(*this)) list->clear();
}

int CListBox::AddString(const std::string& text) {
    auto* list = WidgetAs<QListWidget>(*this);
    if (list == nullptr) return LB_ERR;
    const bool sorted = list->property(kSortedList).toBool();
    return Insert(list, sorted ? SortedPosition(list, text) : list->count(), text);
}

// Ignores the sorted property and uses the given position. A negative index appends, as does one
// equal to the count; a larger one fails.
int CListBox::InsertString(int index, const std::string& text) {
    auto* list = WidgetAs<QListWidget>(*this);
    if (list == nullptr || index > list->count()) return LB_ERR;
    return Insert(list, index < 0 ? list->count() : index, text);
}

int CListBox::DeleteString(int index) {
    auto* list = WidgetAs<QListWidget>(*this);
    if (list == nullptr || index < 0 || index >= list->count()) return LB_ERR;
    // takeItem hands ownership to the caller, so the entry must be deleted here.
    delete list->takeItem(index);
    return list->count();
}

int CListBox::GetCount() const {
    const auto* list = WidgetAs<QListWidget>(*this);
    return list != nullptr ? list->count() : 0;
}

void CListBox::GetText(int index, std::string& text) const {
    const QListWidgetItem* entry = Entry(*this, index);
    text = entry != nullptr ? EntryText(entry) : std::string();
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    QListWidgetItem* entry = Entry(*this, index);
    if (entry == nullptr) return LB_ERR;
    entry->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int index) const {
    const QListWidgetItem* entry = Entry(*this, index);
    // The failure value has all bits set, so a caller that stores that same number cannot tell it
    // from an error.
    if (entry == nullptr) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(entry->data(kDataRole).toULongLong());
}

int CListBox::GetSel(int index) const {
    const QListWidgetItem* entry = Entry(*this, index);
    if (entry == nullptr) return LB_ERR;
    return entry->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select) {
    auto* list = WidgetAs<QListWidget>(*this);
    if (list == nullptr || index >= list->count()) return LB_ERR;
    // This test follows the upper bound check, which negative indexes pass; with an empty list the
    // loop does nothing and the call succeeds.
    if (index < 0) {  // every entry
        for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(select != FALSE);
        return 0;
    }
    list->item(index)->setSelected(select != FALSE);
    return 0;
}

int CListBox::GetSelCount() const {
    const auto* list = WidgetAs<QListWidget>(*this);
    return list != nullptr ? static_cast<int>(list->selectedItems().size()) : LB_ERR;
}
