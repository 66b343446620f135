/*
 * Delays a callback with one single-shot timer.
 */
#include "framework/debouncedcall.h"

#include <QTimer>

DebouncedCall::DebouncedCall(int delayMs, std::function<void()> call)
    : m_timer(std::make_unique<QTimer>()) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    QObject::connect(m_timer.get(), &QTimer::timeout, [call = std::move(call)] { call(); });
}

DebouncedCall::~DebouncedCall() = default;

void DebouncedCall::Trigger() {
    // Starting a running timer restarts its interval: at 200 ms, triggers at 0 and 150 call once,
    // at 350.
    m_timer->start();
}
