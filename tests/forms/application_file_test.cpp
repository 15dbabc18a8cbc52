#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "forms/application_files.h"
#include "forms/field_editor.h"
#include "forms/field_masks.h"
#include "forms_test_support.h"
#include "platform/system/text_file_writer.h"
#include "screen/text_console.h"

namespace {

// Held as a std::string so that it joins a quoted label with + in the tables.
const std::string phone_template_text = phone_template;

std::string repeated(const std::string& keys, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += keys;
    return all;
}

// An extended key arrives as two bytes, a zero and then its scan code. The zero is built by count,
// because a string made from a literal with a leading zero would end there and be empty.
std::string ext(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }

// A set, because a directory is walked in no fixed order. Comparing the whole set also catches
// leftovers under another name.
std::set<std::string> directory_entries(const std::string& path) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.insert(entry.path().filename());
    return names;
}

// The walk itself holds a descriptor on /proc/self/fd and counts it, so the result is one too
// high. Compare two results only with each other: the extra one is in both and cancels out.
int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Every field confirmed with Enter and nothing typed.
struct empty_form {
    role which;
    const char* file;
    // Enter keys needed to get through the form. Eleven personal fields and nine reference lines
    // make 20 for the VGA artist, and each question of a role's own adds one; the distribution
    // site has a separate list of 12.
    int fields;
    // A plain number beside bytes, so a change in what application_bytes adds to a line cannot
    // pass unnoticed. For the VGA artist, 153 bytes of personal lines (labels of 120 characters
    // and 11 line ends of 3) and 121 of references make 274.
    std::size_t size;
    std::string bytes;
};

const std::string empty_personal_lines[] = {
    "Handle: ",        "Real Name: ", "Address: ", "Line 2 : ",     "Line 3 : ",        "Voice Number: (",
    "Data  Number: (", "Birthday: ",  "Sex: ",     "Modem Speed: ", "Years Modeming: ",
};

std::string empty_personal() {
    std::string bytes;
    for (const std::string& line : empty_personal_lines) bytes += line + "\r\n\r";
    return bytes;
}

const std::string empty_references =
    application_bytes({"User References", "1: ", "2: ", "3: ", "Board References",
                       "1: ", "2: ", "3: ", "Why Should You Be In QuArN:", "1: ", "2: ", "3: "});

const empty_form empty_forms[] = {
    {role::ansi_artist, "QUARNANS.APP", 21, 300,
     empty_personal() + application_bytes({"Can You Do Ansimation: "}) + empty_references},
    {role::vga_artist, "QUARNVGA.APP", 20, 274, empty_personal() + empty_references},
    {role::coder, "QUARNCOD.APP", 21, 303,
     empty_personal() + application_bytes({"What Language Do You Use: "}) + empty_references},
    {role::courier, "QUARNCUR.APP", 22, 341,
     empty_personal() + application_bytes({"How Many Boards Can You Call A Week: ", "Can You Call LD Boards: "}) +
         empty_references},
    {role::musician, "QUARNMUS.APP", 22, 356,
     empty_personal() +
         application_bytes({"What Kind Of Music Files Do You Make: ", "How Long Does Your Average Song Last: "}) +
         empty_references},
    {role::distribution_site, "QUARNDIS.APP", 12, 188,
     application_bytes(
         {"Board Name: ", "Sysop Handle: ", "Sysop Real Name: ", "Board City: ", "     State: ", "Phone Number: (",
          "BBS Software: ", "Number of Nodes: ", "Hard Drive Size: ", "Other Affils:", ": ", ": ", ": "})},
};

TEST(application_files, every_role_filled_with_enter_only) {
    for (const empty_form& form : empty_forms) {
        SCOPED_TRACE(form.file);
        form_state state;
        state.mc.keys.add(repeated("\r", form.fields));
        run_application_form(form.which, {});
        EXPECT_TRUE(state.mc.keys.pending.empty());
        const std::string bytes = state.directory.read_file(form.file);
        EXPECT_EQ(bytes.size(), form.size);
        EXPECT_EQ(bytes, form.bytes);
        EXPECT_EQ(directory_entries(state.directory.path()), std::set<std::string>{form.file});
        EXPECT_FALSE(application_file_open());
    }
}

// One form as typed, and the file it must leave.
struct typed_form {
    role which;
    const char* file;
    // "12 main st", two backspaces and "street" give 12 Main Street, since the place after the
    // space is a word start again. "105" in the two-place years field gives 10, and 80 x's in a
    // reason line are cut to 76.
    std::vector<std::string> fields;  // the keys of each field, its ending included
    std::string bytes;
};

// One run of the program: the answers stay in their buffers from form to
// form, the masks are reset before each (as before every menu).
// clang-format off
const typed_form typed_run[] = {
    {role::ansi_artist, "QUARNANS.APP",
     {"dark ang\x82l\r", "jos\x82 n\xA4\x81" "ez\r", "12 main st\b\bstreet\r", "springfield, il\r", "\r",
      "5551234567\r", "555\r", "070499\r", "m\r", "28800" + ext(75) + "\r", "5\r", "y\r",
      "the sysop of nowhere\r", "\r", "\r", "nowhere bbs (555)555-0100\r", "\r", "\r",
      "i draw\tgood ansi\r", "\r", "\r"},
     application_bytes({"Handle: Dark Ang\x82l", "Real Name: Jos\x82 N\xA4\x81" "ez",
                        "Address: 12 Main Street", "Line 2 : Springfield, Il", "Line 3 : ",
                        "Voice Number: (555)123-4567", "Data  Number: (555)", "Birthday: 07/04/99",
                        "Sex: M", "Modem Speed: 28800", "Years Modeming: 5",
                        "Can You Do Ansimation: Y", "User References", "1: The Sysop Of Nowhere",
                        "2: ", "3: ", "Board References", "1: nowhere bbs (555)555-0100", "2: ",
                        "3: ", "Why Should You Be In QuArN:", "1: i drawgood ansi", "2: ", "3: "})},
    // The distribution site writes into the artist's buffers: line feed keeps
    // the tail of the earlier real name, and of the phone its template.
    {role::distribution_site, "QUARNDIS.APP",
     {"pixel hut\r", "zed\r", "jon\n", "springfield\r", "ca\r", "\n", "renegade\r", "2\r",
      "1.2 gb\r", "\r", "quarn\r", "\r"},
     application_bytes({"Board Name: Pixel Hut", "Sysop Handle: Zed",
                        "Sysop Real Name: Jon\x82 N\xA4\x81" "ez", "Board City: Springfield",
                        "     State: Ca", "Phone Number: " + phone_template_text,
                        "BBS Software: Renegade", "Number of Nodes: 2", "Hard Drive Size: 1.2 gb",
                        "Other Affils:", ": ", ": quarn", ": "})},
    // Enter in the handle gives an empty handle though the sysop's is held.
    {role::vga_artist, "QUARNVGA.APP",
     {"\r", "\r", "\n", "\r", "\r", "\r", "\n", "12\r", "f\r", "14400\r", "105\r", "\r", "\n", "\r",
      "\r", "\r", "\r", std::string(80, 'x') + "\r", "\r", "\r"},
     application_bytes({"Handle: ", "Real Name: ", "Address: Springfield", "Line 2 : ", "Line 3 : ",
                        "Voice Number: (", "Data  Number: " + phone_template_text, "Birthday: 12",
                        "Sex: F", "Modem Speed: 14400", "Years Modeming: 10", "User References",
                        "1: ", "2: quarn", "3: ", "Board References", "1: ", "2: ", "3: ",
                        "Why Should You Be In QuArN:", "1: " + std::string(76, 'x'), "2: ", "3: "})},
    {role::coder, "QUARNCOD.APP",
     {"c0der\r", "\r", "\r", "\r", "\r", "123\b4567890\r", "\r", "1231\b\b\b99\r", "\r", "\r", "\r",
      "c++ and asm\r", "1st place\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r"},
     application_bytes({"Handle: C0der", "Real Name: ", "Address: ", "Line 2 : ", "Line 3 : ",
                        "Voice Number: (1234567-890", "Data  Number: (", "Birthday: 12/99", "Sex: ",
                        "Modem Speed: ", "Years Modeming: ", "What Language Do You Use: C++ And Asm",
                        "User References", "1: 1St Place", "2: ", "3: ", "Board References", "1: ",
                        "2: ", "3: ", "Why Should You Be In QuArN:", "1: ", "2: ", "3: "})},
    {role::courier, "QUARNCUR.APP",
     {"\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "3\r", "15\r", "n\r", "\r", "\r",
      "\r", "\r", "\r", "\r", "\r", "\r", "\r"},
     application_bytes({"Handle: ", "Real Name: ", "Address: ", "Line 2 : ", "Line 3 : ",
                        "Voice Number: (", "Data  Number: (", "Birthday: ", "Sex: ", "Modem Speed: ",
                        "Years Modeming: 3", "How Many Boards Can You Call A Week: 15",
                        "Can You Call LD Boards: N", "User References", "1: ", "2: ", "3: ",
                        "Board References", "1: ", "2: ", "3: ", "Why Should You Be In QuArN:",
                        "1: ", "2: ", "3: "})},
    {role::musician, "QUARNMUS.APP",
     {"\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "2\r", "mod s3m xm\r", "3 min\r",
      "\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r", "\r"},
     application_bytes({"Handle: ", "Real Name: ", "Address: ", "Line 2 : ", "Line 3 : ",
                        "Voice Number: (", "Data  Number: (", "Birthday: ", "Sex: ", "Modem Speed: ",
                        "Years Modeming: 2", "What Kind Of Music Files Do You Make: mod s3m xm",
                        "How Long Does Your Average Song Last: 3 min", "User References", "1: ",
                        "2: ", "3: ", "Board References", "1: ", "2: ", "3: ",
                        "Why Should You Be In QuArN:", "1: ", "2: ", "3: "})},
};
// clang-format on

TEST(application_files, typed_applications_in_one_run_share_buffers) {
    form_state state;
    std::set<std::string> written;
    for (const typed_form& form : typed_run) {
        SCOPED_TRACE(form.file);
        reset_masked_answers();
        for (const std::string& keys : form.fields) state.mc.keys.add(keys);
        run_application_form(form.which, {});
        EXPECT_TRUE(state.mc.keys.pending.empty());
        EXPECT_EQ(state.directory.read_file(form.file), form.bytes);
        written.insert(form.file);
        EXPECT_EQ(directory_entries(state.directory.path()), written);
    }
    // Each form touched only its own file.
    for (const typed_form& form : typed_run) EXPECT_EQ(state.directory.read_file(form.file), form.bytes) << form.file;
}

TEST(application_files, same_role_twice_keeps_only_the_second) {
    form_state state;
    state.mc.keys.add("first\r" + repeated("\r", 19));
    run_application_form(role::vga_artist, {});
    reset_masked_answers();
    state.mc.keys.add("again\r" + repeated("\r", 19));
    run_application_form(role::vga_artist, {});
    EXPECT_EQ(state.directory.read_file("QUARNVGA.APP"),
              application_bytes({"Handle: Again"}) + empty_forms[1].bytes.substr(std::string("Handle: \r\n\r").size()));
}

// Esc abandons the form: the role's file keeps what it held (an earlier
// application, or the empty file of the form's start), nothing is left open;
// every answer typed so far stays.
TEST(application_files, escape_leaves_the_file_empty_and_closed) {
    struct escape_case {
        const char* name;
        std::string keys;
    };
    const escape_case cases[] = {
        {"first field", "\x1b"},
        {"after two fields", "ace\rbob\rca\x1b"},
        {"last field", repeated("\r", 20) + "because\x1b"},
    };
    for (const escape_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(earlier ? "over an earlier application" : "a new file");
            form_state state;
            if (earlier) state.directory.write_file("QUARNANS.APP", "an earlier application\r\n\r");
            state.directory.write_file("QUARNVGA.APP", "another role's file\r\n\r");
            const int descriptors = open_descriptors();
            state.mc.keys.add(c.keys + "after");
            EXPECT_THROW(run_application_form(role::ansi_artist, {}), form_abandoned);
            EXPECT_EQ(state.mc.keys.pending.size(), 5u) << "keys read after Esc";
            EXPECT_EQ(state.directory.read_file("QUARNANS.APP"), earlier ? "an earlier application\r\n\r" : "");
            EXPECT_EQ(directory_entries(state.directory.path()),
                      (std::set<std::string>{"QUARNANS.APP", "QUARNVGA.APP"}));
            EXPECT_EQ(state.directory.read_file("QUARNVGA.APP"), "another role's file\r\n\r");
            EXPECT_FALSE(application_file_open());
            EXPECT_EQ(open_descriptors(), descriptors) << "the abandoned file stayed open";
        }
    }
    form_state state;
    state.mc.keys.add("ace\rbob\rca\x1b");
    EXPECT_THROW(run_application_form(role::ansi_artist, {}), form_abandoned);
    EXPECT_STREQ(answers.handle, "Ace");
    EXPECT_STREQ(answers.real_name, "Bob");
    EXPECT_STREQ(answers.address, "Ca");  // typed, not confirmed: still in the buffer
}

// A form completed, then the same role opened again to look at it and
// abandoned: the completed application is still there, byte for byte.
TEST(application_files, second_form_abandoned_keeps_the_first) {
    form_state state;
    state.mc.keys.add(repeated("\r", 12));
    run_application_form(role::distribution_site, {});
    const std::string completed = state.directory.read_file("QUARNDIS.APP");
    ASSERT_EQ(completed.size(), 188u);
    reset_masked_answers();
    state.mc.keys.add("\r\r\x1b");
    EXPECT_THROW(run_application_form(role::distribution_site, {}), form_abandoned);
    EXPECT_EQ(state.directory.read_file("QUARNDIS.APP"), completed);
}

// While the form runs, a new file is there, empty, and an earlier one is
// left as it is.
TEST(application_files, created_before_the_form_is_drawn) {
    form_state state;
    state.directory.write_file("QUARNCUR.APP", "old");
    state.mc.keys.add("ace");
    EXPECT_THROW(run_application_form(role::courier, {}), keys_exhausted);
    ASSERT_FALSE(state.mc.display.frames.empty());
    EXPECT_EQ(state.directory.read_file("QUARNCUR.APP"), "old");
    EXPECT_FALSE(application_file_open());

    form_state fresh;
    fresh.mc.keys.add("ace");
    EXPECT_THROW(run_application_form(role::courier, {}), keys_exhausted);
    EXPECT_EQ(directory_entries(fresh.directory.path()), std::set<std::string>{"QUARNCUR.APP"});
    EXPECT_EQ(fresh.directory.read_file("QUARNCUR.APP"), "");
}

// With the empty file at the start turned off, nothing is under a new name
// until the form is complete, and an abandoned form leaves nothing at all.
TEST(application_files, nothing_appears_before_the_end_when_asked) {
    application_settings settings;
    settings.empty_file_at_start = false;
    {
        form_state state;
        state.mc.keys.add("ace\x1b");
        EXPECT_THROW(run_application_form(role::ansi_artist, settings), form_abandoned);
        EXPECT_TRUE(directory_entries(state.directory.path()).empty());
    }
    {
        form_state state;
        state.mc.keys.add(repeated("\r", 20));
        EXPECT_THROW(run_application_form(role::ansi_artist, settings), keys_exhausted);
        EXPECT_TRUE(directory_entries(state.directory.path()).empty());
    }
    {
        form_state state;
        state.mc.keys.add(repeated("\r", 21));
        run_application_form(role::ansi_artist, settings);
        EXPECT_EQ(state.directory.read_file("QUARNANS.APP").size(), 300u);
    }
}

// Whoever asked is told of each completed file once, after it is in place
// (its bytes readable under the path given), and not of a form abandoned.
TEST(application_files, the_observer_hears_of_each_saved_file_once) {
    struct heard {
        role which;
        std::string path;
        std::string bytes;
    };
    std::vector<heard> told;
    application_settings settings;
    settings.completed = [&told](role which, const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        told.push_back({which, path, std::string(std::istreambuf_iterator<char>(file), {})});
    };
    form_state state;
    settings.directory = state.directory.path();
    state.mc.keys.add("ace\x1b");
    EXPECT_THROW(run_application_form(role::courier, settings), form_abandoned);
    EXPECT_TRUE(told.empty());
    state.mc.keys.add(repeated("\r", 21));
    run_application_form(role::ansi_artist, settings);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].which, role::ansi_artist);
    EXPECT_EQ(told[0].path, state.directory.path() + "/QUARNANS.APP");
    EXPECT_EQ(told[0].bytes, state.directory.read_file("QUARNANS.APP"));
    EXPECT_EQ(told[0].bytes.size(), 300u);
}

// What a refused or failed form leaves behind, read in the process that ran it.
std::string failure_outcome(form_state& state, role which, const std::string& keys) {
    state.mc.keys.add(keys + "z");  // the key that dismisses the message
    std::string outcome;
    try {
        run_application_form(which, {});
        outcome = "returned";
    } catch (const keys_exhausted&) {
        return "ran out of keys";
    }
    const std::string bottom = row_text(console.frame, 25);
    const std::size_t first = bottom.find_first_not_of(' ');
    const std::size_t last = bottom.find_last_not_of(' ');
    if (first == std::string::npos) return outcome + "|no message";
    outcome += "|" + bottom.substr(first, last - first + 1);
    outcome += "|column " + std::to_string(first + 1);
    outcome += "|colour " + std::to_string(foreground_at(console.frame, static_cast<int>(first) + 1, 25));
    outcome += "|keys left " + std::to_string(state.mc.keys.pending.size());
    outcome += application_file_open() ? "|open" : "|closed";
    return outcome;
}

// Builds what failure_outcome returns for a message centred in 80 columns. "Cannot create
// QUARNANS.APP: Permission denied" has 45 characters, 59 with the ending added here; (80 - 59) / 2
// is 10, so it starts in column 11. The whole text must not exceed 80 characters, because the
// subtraction is unsigned and would wrap.
std::string centred(std::string message) {
    message += ". Press a key.";
    return "returned|" + message + "|column " + std::to_string((80 - message.size()) / 2 + 1) +
           "|colour 12|keys left 0|closed";
}

TEST(application_files, unwritable_directory_refuses_the_form) {
    form_state state;
    // Reading and searching stay allowed, creating a name does not. Root passes over these bits,
    // so the refusal shows only in a process without root's rights.
    chmod(state.directory.path().c_str(), 0555);
    move_cursor(1, 10);
    write_text("the menu");
    // A copy, because writing the message changes console.frame.
    const screen_frame before = console.frame;
    // What the child finds has to travel back inside the string; a failed EXPECT in another
    // process would not count in this one.
    const std::string outcome = in_child_process(true, [&] {
        std::string result = failure_outcome(state, role::ansi_artist, "");
        // Refused at once: nothing of the form was drawn over the screen.
        for (int row = 1; row <= 24; ++row) {
            // Row 25 is left out of the loop as it holds the message. Characters are compared, not
            // colours.
            if (row_text(console.frame, row) != row_text(before, row)) result += "|row drawn";
        }
        return result;
    });
    EXPECT_EQ(outcome, centred("Cannot create QUARNANS.APP: Permission denied"));
    EXPECT_TRUE(directory_entries(state.directory.path()).empty());
}

// A read-only directory whose file may be written: the finished file could
// never be put in place, so the form is refused at once and the earlier
// application stays.
TEST(application_files, directory_without_room_beside_the_file_refuses_the_form) {
    form_state state;
    // The order of these steps matters: the file is made while the directory can still be written,
    // and the directory is closed last.
    chmod(state.directory.path().c_str(), 0777);
    state.directory.write_file("QUARNMUS.APP", "an earlier application\r\n\r");
    // Writable for everyone, so only the directory can be the cause of the refusal.
    chmod((state.directory.path() + "/QUARNMUS.APP").c_str(), 0666);
    chmod(state.directory.path().c_str(), 0555);
    const std::string outcome = in_child_process(true, [&] { return failure_outcome(state, role::musician, ""); });
    EXPECT_EQ(outcome, centred("Cannot create QUARNMUS.APP: Permission denied"));
    EXPECT_EQ(state.directory.read_file("QUARNMUS.APP"), "an earlier application\r\n\r");
    EXPECT_EQ(directory_entries(state.directory.path()), std::set<std::string>{"QUARNMUS.APP"});
}

TEST(application_files, read_only_file_refuses_the_form) {
    form_state state;
    chmod(state.directory.path().c_str(), 0777);
    state.directory.write_file("QUARNMUS.APP", "kept as it was");
    // A rename onto this name would succeed, because it needs write permission on the directory
    // alone. The refusal therefore shows that the file's own permission is looked at as well.
    chmod((state.directory.path() + "/QUARNMUS.APP").c_str(), 0444);
    const std::string outcome = in_child_process(true, [&] { return failure_outcome(state, role::musician, ""); });
    EXPECT_EQ(outcome, centred("Cannot create QUARNMUS.APP: Permission denied"));
    EXPECT_EQ(state.directory.read_file("QUARNMUS.APP"), "kept as it was");
    EXPECT_EQ(directory_entries(state.directory.path()), std::set<std::string>{"QUARNMUS.APP"});
}

// An extended key dismisses the message whole: its scan code is not left
// for the menu.
TEST(application_files, extended_key_dismisses_the_message) {
    form_state state;
    chmod(state.directory.path().c_str(), 0555);
    const std::string outcome = in_child_process(true, [&] {
        state.mc.keys.add(ext(80));
        run_application_form(role::vga_artist, {});
        return "keys left " + std::to_string(state.mc.keys.pending.size());
    });
    EXPECT_EQ(outcome, "keys left 0");
}

// Only a regular file is written: a name that is something else is refused
// when the form begins, and nothing is written through it or waits on it.
struct not_regular_case {
    const char* what;
    // Puts the obstacle at the path the form is about to use. It is a plain function pointer, so
    // the lambdas in the table cannot capture anything.
    void (*make)(const std::string& path);
    // The links share one reason whatever they point to, because the name is judged and not its
    // target.
    const char* reason;
};

const not_regular_case not_regular_cases[] = {
    {"a link to another file",
     [](const std::string& path) {
         std::ofstream("other.txt") << "not ours";
         symlink("other.txt", path.c_str());
     },
     "Is a symbolic link"},
    {"a link to nowhere", [](const std::string& path) { symlink("/tmp/quarn-never-made", path.c_str()); },
     "Is a symbolic link"},
    {"a link to a device", [](const std::string& path) { symlink("/dev/full", path.c_str()); }, "Is a symbolic link"},
    {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0644); }, "Is a FIFO"},
    {"a directory", [](const std::string& path) { mkdir(path.c_str(), 0755); }, "Is a directory"},
};

TEST(application_files, a_name_that_is_not_a_regular_file_is_refused) {
    for (const not_regular_case& c : not_regular_cases) {
        SCOPED_TRACE(c.what);
        form_state state;
        c.make(state.directory.path() + "/QUARNDIS.APP");
        const std::set<std::string> before = directory_entries(state.directory.path());
        EXPECT_EQ(failure_outcome(state, role::distribution_site, ""),
                  centred(std::string("Cannot create QUARNDIS.APP: ") + c.reason));
        EXPECT_EQ(directory_entries(state.directory.path()), before);
        EXPECT_FALSE(std::filesystem::exists("/tmp/quarn-never-made"));
    }
}

TEST(application_files, a_device_is_refused) {
    // /dev/null is a device anyone may write; the name is its own, not a link.
    form_state state;
    text_file file;
    // Calls the stream directly, since putting a device node under a role's file name would take
    // root's rights.
    EXPECT_EQ(text_file_create(file, "/dev/null"), text_file_device);
    EXPECT_STREQ(text_file_reason(text_file_device), "Is a device");
    EXPECT_FALSE(text_file_is_open(file));
}

// A size limit stops the write part-way: the file must not keep the part,
// and an earlier application stays whole.
TEST(application_files, file_size_limit_leaves_the_file_as_it_was) {
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier application" : "a new file");
        form_state state;
        if (earlier) state.directory.write_file("QUARNANS.APP", "an earlier application\r\n\r");
        const std::string outcome = in_child_process(false, [&] {
            // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error
            // that the form can report.
            signal(SIGXFSZ, SIG_IGN);
            // 100 bytes is less than the 300 of this form filled with Enter alone, so the limit is
            // met inside the data. The empty file at the start needs no room, which is why the
            // message says write and not create.
            const rlimit limit{100, 100};
            // This lowers the hard limit too, which a process without special rights cannot raise
            // again, so it belongs inside the child.
            setrlimit(RLIMIT_FSIZE, &limit);
            // The 21 Enters complete the form; the key added by failure_outcome then dismisses the
            // message.
            return failure_outcome(state, role::ansi_artist, repeated("\r", 21));
        });
        EXPECT_EQ(outcome, centred("Cannot write QUARNANS.APP: File too large"));
        EXPECT_EQ(state.directory.read_file("QUARNANS.APP"), earlier ? "an earlier application\r\n\r" : "");
        // The unfinished data is not left behind under another name.
        EXPECT_EQ(directory_entries(state.directory.path()), std::set<std::string>{"QUARNANS.APP"});
    }
}

}  // namespace
