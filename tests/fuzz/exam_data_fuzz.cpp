// The identity-file loader, run on an exam_data.json holding the input: loading never raises, a
// file it cannot use is kept byte for byte beside the store, and after one start of an exam the
// saved file loads back to the same records and device.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/json_text.h"
#include "fuzz_check.h"
#include "persistence/exam_data.h"

namespace {

namespace fs = std::filesystem;
using vantorix::Json;

const fs::path& work_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vantorix-fuzz-exam-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files in the folder other than the store itself.
std::vector<fs::path> others(const fs::path& store) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(work_dir())) {
    if (e.path() != store) out.push_back(e.path());
  }
  return out;
}

// The first exam id of a loadable document, so that stored records meet the session logic.
std::string first_exam_id(const std::string& text) {
  try {
    Json doc = vantorix::parse_json(text, 1000);
    auto exams = doc.find("exams");
    if (exams != doc.end() && exams->is_object() && !exams->empty()) return exams->begin().key();
  } catch (const std::exception&) {
  }
  return "exam-1";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fs::path store = work_dir() / "exam_data.json";
  for (const auto& e : fs::directory_iterator(work_dir())) fs::remove_all(e.path());
  std::ofstream(store, std::ios::binary) << bytes;

  vantorix::ExamPersistence first(store);
  FUZZ_CHECK(!first.device_id().empty(), bytes);
  const std::vector<fs::path> set_aside = others(store);
  if (set_aside.empty()) {
    FUZZ_CHECK(read_all(store) == bytes, bytes);  // loading never rewrites the file
  } else {
    FUZZ_CHECK(set_aside.size() == 1 && !fs::exists(store), bytes);
    FUZZ_CHECK(read_all(set_aside[0]) == bytes, bytes);  // nothing of the old file is lost
    fs::remove(set_aside[0]);
  }

  const std::string exam_id = first_exam_id(bytes);
  const Json result = first.start_exam_session(exam_id, "session-fuzz", "Mozilla/5.0 Firefox/120");
  FUZZ_CHECK(result.is_object(), bytes);
  const std::optional<Json> record = first.get_exam(exam_id);
  FUZZ_CHECK(record && record->is_object(), bytes);

  vantorix::ExamPersistence second(store);
  FUZZ_CHECK(others(store).empty(), bytes);  // what it saved, it can load
  FUZZ_CHECK(second.device_id() == first.device_id(), bytes);
  FUZZ_CHECK(second.get_exam(exam_id) == record, bytes);
  return 0;
}
