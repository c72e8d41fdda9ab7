// What the journal of the runs needs of the system: the user's state folder and durable files in
// it (create, write, map, flush, lock, list, remove), and a clock that only goes forward.
// Toolkit-neutral: no system header here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/Text.h"

namespace tarvane {

// One file of the state folder, open for reading and writing. A killed process loses nothing
// that was written or stored into the mapping; a power cut loses what was not flushed since.
class StateFile {
  public:
    virtual ~StateFile() = default;

    virtual std::uint64_t size() = 0;
    // Reads from `offset` into `bytes`; returns how many were read, fewer only at the end.
    virtual std::size_t read(std::uint64_t offset, std::span<std::byte> bytes) = 0;
    // Writes all of `bytes` at `offset`, growing the file as needed.
    virtual void write(std::uint64_t offset, std::span<const std::byte> bytes) = 0;
    // Grows the file to `bytes` (zeros after what it holds), with its space taken now, so that
    // a store into a mapping of it never finds the disk full.
    virtual void extend(std::uint64_t bytes) = 0;
    // The file's first `bytes` bytes, which it must hold already, mapped for reading and
    // writing: a store into them reaches the file at once, without a call. Once per file; the
    // span lives as long as this object, and the file is not written or extended afterwards.
    virtual std::span<std::byte> map(std::size_t bytes) = 0;
    // Makes what was written and stored so far durable. The first flush of a new file also
    // makes its name durable in the state folder.
    virtual void flush() = 0;
    // Takes the file's exclusive lock for as long as this object lives, without waiting: false
    // when another open file holds it, in this process or another. The lock of a process that
    // dies goes with it; it keeps no one from reading the file.
    virtual bool tryLock() = 0;
};

struct StateFileInfo {
    Text name;
    std::uint64_t bytes = 0;
};

// The user's state folder: never a temporary folder, never one the program renames in. Every
// call that fails throws Failure with the system's description.
class StateStore {
  public:
    virtual ~StateStore() = default;

    // The files in the state folder, in no particular order; none when there is no folder.
    virtual std::vector<StateFileInfo> list() = 0;
    // Creates the file `name` (a plain name), new and empty, the state folder too when missing;
    // nullptr when a file of that name exists.
    virtual std::unique_ptr<StateFile> create(TextView name) = 0;
    virtual std::unique_ptr<StateFile> open(TextView name) = 0;
    virtual void remove(TextView name) = 0;

    // Milliseconds from some fixed moment, never going back, unaffected by changes of the time
    // of day: the clock that decides when the records are flushed.
    virtual std::uint64_t milliseconds() = 0;
};

}  // namespace tarvane
