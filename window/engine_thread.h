// The engine's own thread in the window: the application hands it the work
// that calls the engine (an evaluation, a definition with its questions),
// and while it runs the window's thread goes on with its events, so that the
// window repaints, its menus open and Stop reaches the engine. One piece of
// work runs at a time; the application never gives a second meanwhile.
#pragma once

#include <QThread>
#include <functional>

namespace zfet::window {

class EngineThread {
  public:
    // Starts the thread, with the stack the engine is given everywhere.
    EngineThread();
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // Runs work on the engine's thread and returns when it is done; the
    // calling thread's events are processed meanwhile (a nested event loop).
    void run(const std::function<void()>& work);
    // True while run is waiting for its work.
    bool running() const { return running_; }

  private:
    QThread thread_;
    QObject* worker_ = nullptr; // lives on thread_
    bool running_ = false;
};

} // namespace zfet::window
