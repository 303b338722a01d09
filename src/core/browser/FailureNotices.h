#pragma once
// The message that the desktop could not open an address a page handed to
// it. A page can ask for that in a loop; each failure would bring another
// message box. A browser shows at most one such message at a time for a tab
// and stops telling a page that keeps trying. Here: per asking page, one
// message on screen at a time, and after kNoticesPerPage messages no more
// for that page (the failures still reach the debug output).
#include <map>
#include <string>
#include <string_view>

namespace brn::browser {

inline constexpr int kNoticesPerPage = 3;

class FailureNotices {
public:
  // Whether a failure of `page` is shown now; true counts it as shown,
  // until closed() is called for it.
  bool show(std::string_view page);
  void closed(std::string_view page);

private:
  struct Count {
    int shown = 0;
    bool onScreen = false;
  };
  std::map<std::string, Count, std::less<>> FPages;
};

} // namespace brn::browser
