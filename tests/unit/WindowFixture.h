// A started main window on the in-memory backend, with helpers to read what it shows.
#pragma once

#include <gtest/gtest.h>

#include "app/ModelProgram.h"

namespace tarvane {

// The model program, started, on an in-memory backend of its own.
// `separator` is the modelled file system's: "\" models Windows, "/" Linux.
struct ModelWindow : ModelProgram {
    explicit ModelWindow(char16_t separator = u'\\') : ModelProgram({.separator = separator}) {
        window.start();
    }
};

class WindowFixture : public ::testing::Test {
  protected:
    explicit WindowFixture(char16_t separator = u'\\') : m_window(separator) {}

    const model::Control& control(ControlId id) const { return toolkit.control(id); }
    const std::vector<Text>& entries() const { return control(Lst_Result).items; }
    const Text& status() const { return control(lbl_State).text; }
    const std::vector<Text>& statusHistory() const { return control(lbl_State).textHistory; }
    const Text& path() const { return control(Txt_Path).text; }

    // The right edge of the status line must sit on the list's right edge.
    void expectStatusAligned() const {
        const auto& label = control(lbl_State);
        const auto& list = control(Lst_Result);
        EXPECT_EQ(label.left + label.width, list.left + list.width);
        EXPECT_EQ(label.left, 9855.0f - model::Toolkit::textWidth(label.text));
    }

    void search(TextView folder) {
        toolkit.type(Txt_Path, folder);
        toolkit.click(Btn_Search);
    }

    // Puts the entries into the list as a search would leave them, without a search.
    void fillList(const std::vector<Text>& texts) {
        main.clearList();
        for (const Text& text : texts) {
            main.appendEntry(text);
        }
    }

    // The status texts set since the history had `from` texts.
    std::vector<Text> statusSince(std::size_t from) const {
        return std::vector<Text>(statusHistory().begin() + static_cast<std::ptrdiff_t>(from),
                                 statusHistory().end());
    }

  private:
    ModelWindow m_window;

  protected:
    model::FailureSwitch& failures = m_window.failures;
    model::Toolkit& toolkit = m_window.toolkit;
    model::Files& files = m_window.files;
    model::Clock& clock = m_window.clock;
    model::Shell& shell = m_window.shell;
    model::CommonDialogs& dialogs = m_window.dialogs;
    model::StateStore& state = m_window.state;
    Frm_Main& main = m_window.window;
};

inline std::vector<model::File> plainFiles(std::initializer_list<const char16_t*> names) {
    std::vector<model::File> files;
    for (const char16_t* name : names) {
        files.push_back({name, 0});
    }
    return files;
}

}  // namespace tarvane
