// A FileWrites (utl/FileWrites.h) that fails a write half way, as a full
// disk does: its streams together take `budget` bytes, then every write is
// cut short with ENOSPC. The refused bytes reach nothing; the bytes before
// them do reach the temporary file, so what a failure leaves behind is what
// a real one would. Header only: the test entries that are no GoogleTest
// programs include it too.
//
//   testsupport::FailingWrites failing(100);
//   _jyx_telva_utl::FileWrites::Replacement use(failing);
#ifndef TESTS_SUPPORT_FAILINGWRITES_H
#define TESTS_SUPPORT_FAILINGWRITES_H

#include <cerrno>
#include <cstddef>
#include <memory>

#include "utl/FileWrites.h"

namespace testsupport {

class FailingWrites : public _jyx_telva_utl::FileWrites {
  public:
    explicit FailingWrites(size_t budget) : budget(budget), opened(0) {}

    std::unique_ptr<_jyx_telva_utl::WholeFileOutputStream> openWhole(const char* path) override {
        ++opened;
        return std::unique_ptr<_jyx_telva_utl::WholeFileOutputStream>(new Stream(path, budget));
    }
    // The bytes still accepted.
    size_t left() const { return budget; }
    // The files opened so far.
    int filesOpened() const { return opened; }

  private:
    class Stream : public _jyx_telva_utl::WholeFileOutputStream {
      public:
        Stream(const char* path, size_t& budget) : WholeFileOutputStream(path), budget(budget) {}
        unsigned write(const char* data, unsigned len) override {
            unsigned allowed = len <= budget ? len : unsigned(budget);
            unsigned written = allowed > 0 ? WholeFileOutputStream::write(data, allowed) : 0;
            budget -= written;
            if (written < len && writeError == 0) writeError = ENOSPC;
            return written;
        }

      private:
        size_t& budget;
    };

    size_t budget;
    int opened;
};

}  // namespace testsupport

#endif  // TESTS_SUPPORT_FAILINGWRITES_H
