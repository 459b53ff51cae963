#pragma once

#include <QEventLoop>

#include <functional>

namespace fv::ui {

// Keeps the window's thread handling its events (those that events lets through) until done says that
// what it waits for is over, so that the window repaints and a worker's calls to the window's thread are
// answered meanwhile. done is asked before each round of events; it may wait a little itself (for a
// future, say), which paces the loop.
void WaitResponsively(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags events);

} // namespace fv::ui
