#include "sasm/pipeline.h"

#include <system_error>
#include <utility>

namespace sasm {
namespace {

/// How many batches may wait for the second thread: enough to keep it busy, few enough that what
/// is held stays small.
constexpr std::size_t kWaiting = 2;

/// Appends FROM to OUT, handing over FROM's buffer when OUT is empty.
void AppendOutput(std::string& from, std::string& out) {
  if (out.empty()) {
    out.swap(from);
  } else {
    out.append(from);
  }
}

}  // namespace

void Batch::Clear() {
  text.clear();
  lines.clear();
  parts.clear();
  out.clear();
  error = nullptr;
}

Pipeline::~Pipeline() {
  if (thread_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
}

Batch Pipeline::Fresh() {
  if (spare_.empty()) {
    return {};
  }
  Batch batch = std::move(spare_.back());
  spare_.pop_back();
  return batch;
}

void Pipeline::Submit(Batch batch, std::string& out) {
  if (!Started()) {
    work_(batch, out);
    batch.Clear();
    spare_.push_back(std::move(batch));
    return;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kWaiting; });
    waiting_.push_back(std::move(batch));
  }
  changed_.notify_all();
  Collect(out);
}

void Pipeline::Start() {
  if (Started() || std::thread::hardware_concurrency() < 2) {
    return;
  }
  // Between two collections the second thread finishes at most the one it has, those waiting and
  // the one submitted just before the second: with room for them made now, it never allocates,
  // which it could not report.
  done_.reserve(kWaiting + 2);
  collected_.reserve(kWaiting + 2);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the work stays on this one.
  }
}

void Pipeline::Drain(std::string& out) {
  if (!Started()) {
    return;
  }
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
  }
  Collect(out);
}

void Pipeline::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) {
      return;
    }
    Batch batch = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    lock.unlock();
    changed_.notify_all();  // room to submit
    try {
      work_(batch, batch.out);
    } catch (...) {
      batch.error = std::current_exception();
    }
    lock.lock();
    busy_ = false;
    done_.push_back(std::move(batch));
    changed_.notify_all();
  }
}

void Pipeline::Collect(std::string& out) {
  {
    const std::lock_guard lock(mutex_);
    collected_.swap(done_);
  }
  std::exception_ptr error;
  for (Batch& batch : collected_) {
    if (batch.error && !error) {
      error = batch.error;
    }
    AppendOutput(batch.out, out);
    batch.Clear();
    spare_.push_back(std::move(batch));
  }
  collected_.clear();
  if (error) {
    std::rethrow_exception(error);
  }
}

}  // namespace sasm
