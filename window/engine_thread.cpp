// The engine's thread: a Qt thread with a large stack and an event loop of
// its own, on which each piece of work arrives as a queued call; the end of
// the work comes back to the caller's thread the same way.
#include "window/engine_thread.h"

#include <QEventLoop>
#include <QMetaObject>

#include "support/host_stack.h"

namespace zfet::window {

EngineThread::EngineThread() {
    thread_.setObjectName(QStringLiteral("engine"));
    thread_.setStackSize(uint(ENGINE_STACK_BYTES));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    thread_.start();
}

EngineThread::~EngineThread() {
    // The worker is idle: no run is waiting.
    QMetaObject::invokeMethod(
        worker_, [w = worker_] { delete w; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void EngineThread::run(const std::function<void()>& work) {
    QEventLoop loop;
    bool done = false;
    running_ = true;
    // The queued calls order the memory too: what the work wrote is seen
    // here once its end arrives, and what was written here before it was
    // seen by the work.
    QMetaObject::invokeMethod(
        worker_,
        [&] {
            work();
            QMetaObject::invokeMethod(
                &loop,
                [&] {
                    done = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // The end cannot arrive before the loop runs: it comes as an event.
    if (!done) loop.exec();
    running_ = false;
}

} // namespace zfet::window
