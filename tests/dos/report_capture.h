// Captures the internal error reports of one Reporter for the duration of a
// test.
#pragma once

#include <string>
#include <vector>

#include "dos/report.h"

// Hooks the reporter on construction and collects the texts it receives in order; destruction puts
// the earlier hook and context back. Captures on one reporter must therefore end in reverse order
// of creation, and the reporter must outlive them.
class ReportCapture {
 public:
  explicit ReportCapture(Reporter& reporter) : reporter_(reporter) {
    reportSetHook(reporter_, &ReportCapture::hook, this, &prevHook_, &prevContext_);
  }
  ~ReportCapture() { reportSetHook(reporter_, prevHook_, prevContext_); }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  const std::vector<std::string>& texts() const { return texts_; }
  std::size_t count() const { return texts_.size(); }
  void clear() { texts_.clear(); }

 private:
  static void hook(const char* text, void* context) {
    // The text is copied, so it stays readable after the report call returns.
    static_cast<ReportCapture*>(context)->texts_.emplace_back(text);
  }
  Reporter& reporter_;
  std::vector<std::string> texts_;
  ReportHook prevHook_ = nullptr;
  void* prevContext_ = nullptr;
};
