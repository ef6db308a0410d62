// Helpers shared by the GUI test suites: a catcher for the message dialogs
// that open while a test drives the widgets, the current directory for a
// while, and typing a path into a browser's path box.
#pragma once

#include <QTimer>

class QLineEdit;

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korven::ui {
class MessageDialog;
}

namespace korven::test {

// Records and closes every message dialog that opens while it lives: with
// the next answer given (a button id), else with OK (1).
class MessageCatcher {
public:
    struct Seen {
        std::string title;
        std::string text;
        bool showsHelp = false;
    };

    MessageCatcher();
    ~MessageCatcher();
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    const std::vector<Seen>& seen() const { return seen_; }
    void clear() { seen_.clear(); }
    // The button the next message is closed with (6 YES, 7 NO, 2 Escape ...).
    void answer(int id) { answers_.push_back(id); }
    // Runs on every message dialog before it is closed (a screenshot, a key).
    void inspect(std::function<void(ui::MessageDialog&)> look) { inspect_ = std::move(look); }

private:
    void closeMessage();

    QTimer timer_;
    std::vector<Seen> seen_;
    std::deque<int> answers_;
    std::function<void(ui::MessageDialog&)> inspect_;
};

// Changes the current directory for its lifetime.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& dir);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Replaces the text of a browser's path box by `text`, typed key by key,
// and presses Enter (or leaves the text there, typed but not entered).
void typePath(QLineEdit& box, const std::string& text, bool enter = true);

} // namespace korven::test
