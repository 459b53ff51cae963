#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace fv {

// The writer's lock of a device root. Every program that changes the catalogue, the settings or item
// files (the window, a refresh, the command line's changing commands) holds it from before it loads to
// after it saves, so that no program saves over what another changed meanwhile. It is an flock on the
// file "writer.lock" at the device root; the holder writes its name into the file so that a program
// that is refused can say who holds the root. Readers never take it: every file is replaced by a
// rename and the databases give one committed state, so reading goes on while a writer works.
//
// One object holds the lock at most once; a second object of the same process, like one of another
// process, finds it held. The lock goes with the object, or with the process however it ends.
class DeviceRootLock {
  public:
    // How long a writer that finds the root held waits for it by default.
    static constexpr std::chrono::milliseconds kDefaultWait{3000};

    enum class State {
        Released,     // not taken (yet, or any more)
        Held,         // taken by this object
        HeldElsewhere, // the last attempt found it held by another program
        Unavailable,  // the lock file could not be made or opened
    };

    // holderName tells others who holds the root, for example "feedVoltaCli refresh". The root is
    // the device root of the process unless one is given.
    explicit DeviceRootLock(std::string holderName);
    DeviceRootLock(std::string holderName, std::filesystem::path deviceRoot);
    ~DeviceRootLock();
    DeviceRootLock(const DeviceRootLock&) = delete;
    DeviceRootLock& operator=(const DeviceRootLock&) = delete;

    // Takes the lock without waiting. True when held afterwards.
    bool TryAcquire();
    // Takes the lock, trying again until wait has passed. When the first try finds the root held,
    // onWaiting is called once with the holder's description (see holder()) before the waiting starts.
    bool Acquire(std::chrono::milliseconds wait = kDefaultWait,
                 const std::function<void(const std::string& holder)>& onWaiting = {});
    // Gives the lock up; nothing when it is not held.
    void Release();

    bool held() const { return state_ == State::Held; }
    State state() const { return state_; }

    // The description the program now holding the root wrote ("feedVoltaCli refresh, process 1234"),
    // or an empty text when none can be read.
    std::string holder() const;
    // The reason of the last Unavailable state, such as "Permission denied"; empty otherwise.
    const std::string& failure() const { return failure_; }
    std::filesystem::path lockFile() const;

  private:
    bool open();

    std::string holderName_;
    std::filesystem::path root_;
    int descriptor_ = -1;
    State state_ = State::Released;
    std::string failure_;
};

} // namespace fv
