#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace netupdate::common {

// Which button closed a dialog. Cancel is the dialog's close box: neither OK, Yes nor No.
enum class DialogResult { Ok, Yes, No, Cancel };

// The dialogs' buttons as both windows label them, '&' before the access
// key. Unlike every other text of ours they are English, as the standard
// dialogs' are. A question that tells what its answers do names them with
// buttonText, so that the text says what the buttons say.
inline constexpr const char* kOkButton = "OK";
inline constexpr const char* kYesButton = "&Yes";
inline constexpr const char* kNoButton = "&No";

// A button's label as the person reads it: "&Yes" is "Yes", "&&" one '&'.
inline std::string buttonText(std::string_view label) {
  std::string text;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && ++i == label.size()) break;
    text += label[i];
  }
  return text;
}

// The little the stages need from whoever shows them to a person: the window
// answers with real dialogs, netupdate-cli with the terminal. Texts are UTF-8.
class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Error dialog: waits until the user has closed it.
  virtual void showError(const std::string& message) = 0;

  // Yes/No question; callers act on Yes only.
  virtual DialogResult confirm(const std::string& message) = 0;

  // Asks the application to end once control is back in its event loop;
  // the caller goes on to its end first. Repeated requests act as one.
  virtual void requestClose() = 0;
};

}  // namespace netupdate::common
