/*
 * Posts callables as queued invocations on a private QObject, whose thread and lifetime decide
 * where and whether they run.
 */
#include "framework/deferredcalls.h"

#include <QMetaObject>
#include <QObject>

DeferredCalls::DeferredCalls() : m_context(std::make_unique<QObject>()) {}

DeferredCalls::~DeferredCalls() = default;

void DeferredCalls::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(m_context.get(), std::move(call), Qt::QueuedConnection);
}
