#include "persistence/exam_data.h"

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/data_dir.h"
#include "core/json_text.h"
#include "core/log_excerpt.h"
#include "core/logger.h"
#include "core/security.h"
#include "core/target_system.h"
#include "core/timestamps.h"
#include "persistence/safe_file.h"

namespace vantorix {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileNewline = kTextFileNewline;

// Far deeper than anything the agent writes (five levels), yet shallow enough for the recursive
// writer and copies on a request thread's stack.
constexpr int kMaxFileDepth = 1000;

Json fresh_document() {
  Json doc = Json::object();
  doc["device_id"] = random_hex(16);
  doc["created_at"] = iso_now();
  doc["exams"] = Json::object();
  return doc;
}

// A document the store can work with: an object whose "exams", when present, is an object too.
Json parse_document(const std::string& text) {
  Json doc = parse_json(text, kMaxFileDepth);
  if (!doc.is_object()) throw std::runtime_error("top level is not a JSON object");
  auto exams = doc.find("exams");
  if (exams != doc.end() && !exams->is_object()) {
    throw std::runtime_error("\"exams\" is not a JSON object");
  }
  return doc;
}

}  // namespace

ExamPersistence::ExamPersistence(fs::path data_file) : data_file_(std::move(data_file)) {
  _load_data();
  auto id = data_.find("device_id");
  device_id_ = (id != data_.end() && id->is_string()) ? id->get<std::string>() : "unknown";
}

std::string ExamPersistence::device_id() const { return device_id_; }

std::optional<Json> ExamPersistence::get_exam(const std::string& exam_id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto exams = data_.find("exams");
  if (exams == data_.end() || !exams->is_object()) return std::nullopt;
  auto record = exams->find(exam_id);
  if (record == exams->end() || !record->is_object()) return std::nullopt;
  return *record;
}

void ExamPersistence::_load_data() {
  std::error_code ec;
  const auto status = fs::status(data_file_, ec);
  if (status.type() == fs::file_type::not_found) {
    data_ = fresh_document();
    return;
  }
  std::string text;
  try {
    if (ec) throw std::runtime_error("cannot check " + data_file_.string() + ": " + ec.message());
    text = read_file_bytes(data_file_);
  } catch (const std::exception& e) {
    // Held by another program or not readable just now: the file may well be whole, and it is
    // the only copy of the identity history. It stays as it is, and nothing is saved over it.
    log("  ⚠️ Could not load exam data: " + excerpt_for_log(e.what()) +
        " (left in place; it will not be overwritten)");
    unread_in_place_ = true;
    data_ = fresh_document();
    return;
  }
  try {
    data_ = parse_document(text);
  } catch (const std::exception& e) {
    // The file may be the only copy of earlier records: move it out of the way before the fresh
    // document is ever saved in its place.
    std::string line = "  ⚠️ Could not load exam data: " + excerpt_for_log(e.what());
    unloadable_in_place_ = true;
    std::string kept_as;
    if (_set_aside_unloadable(kept_as)) {
      line += " (kept as " + kept_as + ")";
    } else {
      line += " (could not set it aside: " + set_aside_error_ + "; it will not be overwritten)";
    }
    log(line);
    data_ = fresh_document();
    return;
  }
  if (!data_.contains("exams")) data_["exams"] = Json::object();
  if (!data_.contains("device_id")) data_["device_id"] = random_hex(16);
}

bool ExamPersistence::_set_aside_unloadable(std::string& kept_as) {
  try {
    kept_as = set_aside_file(data_file_).string();
    unloadable_in_place_ = false;
    set_aside_error_.clear();
    return true;
  } catch (const std::exception& e) {
    set_aside_error_ = e.what();
    return false;
  }
}

void ExamPersistence::_save_data() {
  try {
    if (unread_in_place_) {
      std::error_code ec;
      if (fs::symlink_status(data_file_, ec).type() != fs::file_type::not_found) {
        throw std::runtime_error(data_file_.string() +
                                 " could not be read at start-up; not overwriting it");
      }
      unread_in_place_ = false;  // gone meanwhile: nothing left to protect
    }
    if (unloadable_in_place_) {
      std::error_code ec;
      if (fs::symlink_status(data_file_, ec).type() == fs::file_type::not_found) {
        unloadable_in_place_ = false;  // gone meanwhile: nothing left to protect
      } else {
        std::string kept_as;
        if (!_set_aside_unloadable(kept_as)) {
          throw std::runtime_error(data_file_.string() +
                                   " could not be loaded and could not be set aside (" +
                                   set_aside_error_ + "); not overwriting it");
        }
        log("  ⚠️ Exam data that could not be loaded kept as " + kept_as);
      }
    }
    replace_file_atomically(data_file_, to_file_text(data_, kFileNewline));
  } catch (const std::exception& e) {
    log(std::string("  ⚠️ Could not save exam data: ") + e.what());
  }
}

fs::path ExamPersistence::_get_data_path() {
  if (auto dir = data_dir()) return *dir / "exam_data.json";
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path("exam_data.json") : cwd / "exam_data.json";
}

ExamPersistence& exam_persistence() {
  static ExamPersistence* instance = [] {
    logger();  // the logger comes first, so a load warning has somewhere to go
    return new ExamPersistence(ExamPersistence::_get_data_path());
  }();
  return *instance;
}

}  // namespace vantorix
