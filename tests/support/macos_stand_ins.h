#pragma once
#include <filesystem>
#include <string>

#include "support/fake_programs.h"

namespace vantorix::testing_support {

// Stand-ins for osascript, sysctl, pbpaste and defaults in a FakePrograms folder. osascript
// tells its five scripts apart by their text and answers as the real program does: the display
// lines, the window list on one line, the JSON list of windows hidden from capture,
// "true"/"false" for the image presence, and for the image
// script the path of the temporary file it has just written the clipboard's PNG into. What each one
// prints, its exit status and whether it hangs are set through the methods below.
class MacosStandIns {
 public:
  explicit MacosStandIns(FakePrograms& programs);

  // The window script's printed list (no output when never set) and exit status.
  void set_windows(const std::string& printed, int status = 0);
  // The hidden-window script's printed JSON ("[]" when never set) and exit status.
  void set_hidden_windows(const std::string& printed, int status = 0);
  // The display script's printed lines (no output when never set) and exit status.
  void set_displays(const std::string& printed, int status = 0);
  // What `sysctl -n name` prints; a name never set is unknown (status 1, no output).
  void set_sysctl(const std::string& name, const std::string& value);
  void set_presence(const std::string& printed);
  // The clipboard's PNG: the image script copies it to the temporary file and prints the path.
  void set_clipboard_png(const std::string& bytes);
  // The image script prints `printed` instead of writing a file.
  void set_image_output(const std::string& printed);
  // The image script writes `first`, pauses, then appends `rest`: a read that does not wait
  // for its own script could see the half-written file.
  void set_slowly_written_png(const std::string& first, const std::string& rest);
  // The image script prints the path but the file is gone before the agent reads it.
  void make_image_file_vanish();
  void set_clipboard_text(const std::string& text, int status = 0);
  void set_defaults_status(int status);
  // `what` is displays, hidden, windows, presence, image, pbpaste or defaults.
  void make_hang(const std::string& what);

  // One line per osascript run naming the script (displays, hidden, windows, presence, image).
  std::string osascript_calls() const;
  // The argument lines of every defaults run.
  std::string defaults_calls() const;
  // Where the image script writes its file.
  std::filesystem::path temporary_image() const;

 private:
  void put(const std::string& name, const std::string& text);
  FakePrograms& programs_;
};

// A PNG of one pixel.
std::string one_pixel_png(unsigned char red);

}  // namespace vantorix::testing_support
