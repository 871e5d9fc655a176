// Laying out beside reading: the lines taken in are handed over in batches and laid out on a
// second thread while the next ones are found and told apart, and their output comes back in
// order. Small texts never start the thread; they are laid out on the caller's.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "sasm/block.h"

namespace sasm {

/// Lines taken in and told apart, cut into blocks and lines that stand alone, and the text they
/// lie in.
struct Batch {
  /// Lines laid out together: a block, or one line that stands alone.
  struct Part {
    std::size_t first = 0;  // in lines
    std::size_t count = 0;
    bool alone = false;
    std::string_view end_before{};  // the line end of the line above a line alone
  };

  std::string text;
  std::vector<HeldLine> lines;
  std::vector<Part> parts;
  std::string out;  // what the parts became, when laid out on the second thread
  std::exception_ptr error;

  /// Empties the batch, keeping its buffers.
  void Clear();
};

/// Lays out batches in the order they come, first on the caller's thread, then on a second one.
class Pipeline {
 public:
  /// Lays out the parts of a batch, appending them to the string given.
  using Work = std::function<void(Batch&, std::string&)>;

  explicit Pipeline(Work work) : work_(std::move(work)) {}
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  /// An empty batch to fill, with the buffers of one laid out before when there is one.
  Batch Fresh();

  /// Lays out BATCH: at once, into OUT, until Start(); after it, on the second thread, and
  /// appends to OUT the output of the batches done by now.
  void Submit(Batch batch, std::string& out);

  /// Moves the work to a second thread, where the machine has one.
  void Start();

  /// True once the work is on a second thread.
  [[nodiscard]] bool Started() const { return thread_.joinable(); }

  /// Waits until every batch submitted is laid out and appends their output to OUT. The work is
  /// then idle until the next Submit().
  void Drain(std::string& out);

 private:
  /// The second thread: lays out the batches waiting, one by one.
  void Run();

  /// Appends to OUT the output of the batches done by now and keeps their buffers.
  void Collect(std::string& out);

  Work work_;
  std::vector<Batch> spare_;      // batches laid out and collected, buffers to reuse
  std::vector<Batch> collected_;  // batches done, while their output is appended
  std::mutex mutex_;              // guards what follows
  std::condition_variable changed_;
  std::deque<Batch> waiting_;  // submitted, in order
  std::vector<Batch> done_;    // laid out, their output not yet collected
  bool busy_ = false;          // a batch is being laid out
  bool stop_ = false;
  std::thread thread_;  // last, so that it starts after the members it uses
};

}  // namespace sasm
