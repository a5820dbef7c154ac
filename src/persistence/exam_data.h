#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"

namespace vantorix {

// Per-exam identity records kept in exam_data.json beside the executable.
class ExamPersistence {
 public:
  explicit ExamPersistence(std::filesystem::path data_file);

  // The document's device_id, "unknown" when it has none.
  std::string device_id() const;
  // A copy of the ExamRecord stored under exam_id, or nothing.
  std::optional<Json> get_exam(const std::string& exam_id);
  // Records one start of the exam; returns the IdentityResult.
  Json start_exam_session(const std::string& exam_id, const std::optional<std::string>& session_id,
                          const std::string& browser_info);

  static std::string _short_browser(const std::optional<std::string>& user_agent);

 private:
  void _load_data();
  void _save_data();

  std::filesystem::path data_file_;
  Json data_;
  std::string device_id_;
  std::mutex lock_;
};

// The shared store (exam_data.json beside the executable), made on first use.
ExamPersistence& exam_persistence();

}  // namespace vantorix
