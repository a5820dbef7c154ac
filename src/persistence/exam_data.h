#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/json.h"

namespace vantorix {

// Per-exam identity records kept in exam_data.json beside the executable. The document is read
// once at construction and rewritten whole after every start of an exam.
class ExamPersistence {
 public:
  explicit ExamPersistence(std::filesystem::path data_file);
  ExamPersistence(const ExamPersistence&) = delete;
  ExamPersistence& operator=(const ExamPersistence&) = delete;

  // The document's device_id, "unknown" when it has none (or not as text). Never changes after
  // construction, so it is read without the lock.
  std::string device_id() const;
  // A copy of the ExamRecord stored under exam_id, or nothing (also when the stored value is not
  // a JSON object).
  std::optional<Json> get_exam(const std::string& exam_id);
  // Records one start of the exam, detects browser switches and session resets, saves the file;
  // returns the IdentityResult.
  Json start_exam_session(const std::string& exam_id, const std::optional<std::string>& session_id,
                          const std::string& browser_info);

  // Short browser name for log lines and descriptions.
  static std::string _short_browser(const std::optional<std::string>& user_agent);
  // exam_data.json in the executable's folder (the current folder when that is unknown).
  static std::filesystem::path _get_data_path();

 private:
  void _load_data();
  void _save_data();
  // Moves a file that failed to load out of the way; false (and the reason kept) when it could
  // not be moved, in which case nothing may be saved over it.
  bool _set_aside_unloadable(std::string& kept_as);

  std::filesystem::path data_file_;
  Json data_;
  std::string device_id_;
  // The file at data_file_ failed to load and is still in place: saving would destroy it.
  bool unloadable_in_place_ = false;
  // The file at data_file_ could not be read at all: it is never set aside or saved over.
  bool unread_in_place_ = false;
  std::string set_aside_error_;
  std::mutex lock_;
};

// The shared store (exam_data.json beside the executable), made on first use, never destroyed.
ExamPersistence& exam_persistence();

}  // namespace vantorix
