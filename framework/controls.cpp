#include "framework/controls.h"

#include <algorithm>
#include <climits>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVariant>

#include "framework/widgetcast.h"

namespace {

// The bar's filled width in pixels for a position.
long long FilledPixels(const QProgressBar* bar, int position) {
    const long long span = static_cast<long long>(bar->maximum()) - bar->minimum();
    if (span <= 0) return 0;
    return (static_cast<long long>(position) - bar->minimum()) * bar->width() / span;
}

// Qt animates a bar whose range holds one value as busy, for good; such a range
// is kept here and the bar shown empty on a range of two values instead.
constexpr const char* kEmptyRangeAt = "zlvEmptyRangeAt";

// The lower end of an empty range, null while the range is not empty.
QVariant EmptyRangeAt(const QProgressBar* bar) {
    return bar->property(kEmptyRangeAt);
}

}  // namespace

int CButton::GetCheck() const {
    const auto* box = WidgetAs<QCheckBox>(*this);
    return box != nullptr && box->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int check) {
    if (auto* box = WidgetAs<QCheckBox>(*this)) box->setChecked(check != 0);
}

void CEdit::LimitText(int chars) {
    // 0 means the largest limit, as for the system's edit control.
    if (auto* line = WidgetAs<QLineEdit>(*this)) line->setMaxLength(chars > 0 ? chars : 32767);
}

void CEdit::SetSel(int start, int end) {
    if (auto* line = WidgetAs<QLineEdit>(*this)) {
        const int length = line->text().size();
        if (start < 0) {
            line->deselect();
            return;
        }
        const int stop = end < 0 || end > length ? length : end;
        line->setSelection(start, stop - start);
    }
}

void CStatic::SetReportsStatus(bool reports) {
    if (m_widget != nullptr) m_widget->setProperty(kReportsStatus, reports);
}

void CStatic::SetPacedText(const std::string& text) {
    m_pacedText = text;
    m_held = true;
    ReportText(text);
    FlushPacedText(false);
}

void CStatic::FlushPacedText(bool evenWithinFrame) {
    if (!m_held) return;
    const auto now = std::chrono::steady_clock::now();
    if (!evenWithinFrame && now - m_paintedAt < kFrame) return;
    ShowText(m_pacedText);
    m_held = false;
    m_paintedAt = now;
}

std::string CStatic::PacedText() const {
    return m_held ? m_pacedText : GetWindowText();
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    auto* bar = WidgetAs<QProgressBar>(*this);
    if (bar == nullptr) return;
    if (upper > lower) {
        bar->setProperty(kEmptyRangeAt, QVariant());
        bar->setRange(lower, upper);
        return;
    }
    bar->setProperty(kEmptyRangeAt, lower);
    const int shown = std::min(lower, INT_MAX - 1);
    bar->setRange(shown, shown + 1);
    bar->setValue(shown);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    const auto* bar = WidgetAs<QProgressBar>(*this);
    if (bar != nullptr && EmptyRangeAt(bar).isValid()) {
        lower = upper = EmptyRangeAt(bar).toInt();
        return;
    }
    lower = bar != nullptr ? bar->minimum() : 0;
    upper = bar != nullptr ? bar->maximum() : 0;
}

int CProgressCtrl::SetPos(int position) {
    auto* bar = WidgetAs<QProgressBar>(*this);
    if (bar == nullptr) return 0;
    if (EmptyRangeAt(bar).isValid()) return EmptyRangeAt(bar).toInt();
    const int previous = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
    const int clamped = std::clamp(position, bar->minimum(), bar->maximum());
    if (clamped != bar->value()) {
        const bool moves = FilledPixels(bar, previous) != FilledPixels(bar, clamped);
        bar->setValue(clamped);
        // The copy loops run without an event loop; paint now so progress is seen.
        if (moves && bar->isVisible()) bar->repaint();
    }
    return previous;
}

int CProgressCtrl::GetPos() const {
    const auto* bar = WidgetAs<QProgressBar>(*this);
    if (bar == nullptr) return 0;
    if (EmptyRangeAt(bar).isValid()) return EmptyRangeAt(bar).toInt();
    return bar->value() < bar->minimum() ? bar->minimum() : bar->value();
}
