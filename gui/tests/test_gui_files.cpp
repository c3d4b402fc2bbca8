// The HEX file from outside the window: files dropped on it, and a file rebuilt between two
// operations.
#include "GuiFixture.h"

#include "app/ControlIds.h"
#include "gui/ChipCombo.h"
#include "sim/SimRunners.h"
#include "sim/Simulator.h"

#include <wx/dnd.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hands HEX files to the window from outside and reads the outcome from the path field and the
// status text. The drop test calls the drop targets directly with lists of paths, both good and
// refused. The rebuilt-file test connects the window to a simulator through a pseudo-terminal,
// runs the verify button several times and changes the file's time between runs. Its simulator
// must be running before the window starts and must outlast it.
std::string Utf8(const wxString& str) {
    return std::string(str.utf8_str());
}

// Answers every message box with OK.
class COkToBoxes : public wxModalDialogHook {
public:
    // The hook works from here until the destructor, so a local object covers just its own block.
    COkToBoxes() { Register(); }
    ~COkToBoxes() override { Unregister(); }

protected:
    // wxID_NONE lets a dialog run as usual; wxID_OK ends a message box at once, without waiting
    // for a user.
    int Enter(wxDialog* pDlg) override { return wxDynamicCast(pDlg, wxMessageDialog) ? wxID_OK : wxID_NONE; }
    void Exit(wxDialog*) override {}
};

// Replaces an existing file. The stream is closed when the statement ends, so the data can be read
// as soon as the call returns.
void WriteFile(const std::filesystem::path& path, const std::string& strData) {
    std::ofstream(path, std::ios::binary) << strData;
}

class CGuiFilesTest : public CGuiTest {
protected:
    std::string HexPath() const {
        return Utf8(wxDynamicCast(m_pWindow->Control(IDC_HEX_EDIT), wxTextCtrl)->GetValue());
    }
    // The status text, its line breaks of wrapping and of its own alike as blanks.
    std::string Status() const {
        // A hidden status control counts as empty, whatever label it still holds.
        std::string str =
            m_pWindow->StatusText()->IsShown() ? Utf8(m_pWindow->StatusText()->GetLabelText()) : "";
        std::replace(str.begin(), str.end(), '\n', ' ');
        return str;
    }
    // Drops the files on the window as a file manager does, through the window's drop target.
    bool Drop(wxWindow* pTarget, const std::vector<std::string>& files) {
        // A window without a file drop target gives false, the same result as a refused drop.
        auto* pDrop = dynamic_cast<wxFileDropTarget*>(pTarget->GetDropTarget());
        if (!pDrop)
            return false;
        wxArrayString names;
        for (const std::string& str : files)
            names.Add(wxString::FromUTF8(str));
        return pDrop->OnDropFiles(10, 10, names);
    }
};

} // namespace

TEST_F(CGuiFilesTest, DroppedFileGoesIntoTheHexPathWithTheFileDialogsChecks) {
    StartShown();
    const std::filesystem::path hex = m_dir / "blink.hex", other = m_dir / "other.hex";
    WriteFile(hex, ":00000001FF\r\n");
    WriteFile(other, ":00000001FF\r\n");
    // The link is expected in the path field under its own name, not resolved to blink.hex.
    std::filesystem::create_symlink(hex, m_dir / "link.hex");
    std::filesystem::create_directory(m_dir / "folder.hex");
    // Opening a pipe for reading would wait for a writer, so it has to be refused by its file
    // type.
    ASSERT_EQ(mkfifo((m_dir / "pipe.hex").c_str(), 0600), 0);
    const std::string strRefused = "Файл не принят: это не обычный файл, доступный для чтения: ";
    const struct {
        std::vector<std::string> files;
        wxWindow* pTarget;
        bool bTaken;
        std::string strStatus; // the status text the drop leaves
    } cases[] = {
        {{hex.string()}, m_pWindow, true, ""},
        {{(m_dir / "link.hex").string()}, m_pWindow->Control(IDC_HEX_EDIT), true, ""},
        {{(m_dir / "folder.hex").string()}, m_pWindow, false, strRefused + (m_dir / "folder.hex").string()},
        {{(m_dir / "pipe.hex").string()}, m_pWindow, false, strRefused + (m_dir / "pipe.hex").string()},
        {{(m_dir / "gone.hex").string()}, m_pWindow, false, strRefused + (m_dir / "gone.hex").string()},
        {{hex.string(), other.string()}, m_pWindow, false, "Перетащите на окно один HEX файл."},
        {{(m_dir / "line\nbreak.hex").string()},
         m_pWindow,
         false,
         "В имени HEX файла есть перевод строки. Переименуйте файл."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.front());
        // A known old path and an empty status before each drop show that a refusal leaves the
        // path alone and that the message comes from this drop.
        m_pWindow->SetControlText(IDC_HEX_EDIT, "/old/path.hex");
        m_pWindow->ClearStatusText();
        // The file really exists, so its refusal is due to the line break in the name and not to a
        // missing file.
        if (c.files.front().find('\n') != std::string::npos)
            WriteFile(c.files.front(), ":00000001FF\r\n");
        EXPECT_EQ(Drop(c.pTarget, c.files), c.bTaken);
        EXPECT_EQ(HexPath(), c.bTaken ? c.files.front() : "/old/path.hex");
        EXPECT_EQ(Status(), c.strStatus);
    }
    // Root can read a file whatever its permissions, so this case holds only for other users.
    if (geteuid() != 0) {
        std::filesystem::permissions(other, std::filesystem::perms::none);
        EXPECT_FALSE(Drop(m_pWindow, {other.string()}));
        EXPECT_EQ(Status(), strRefused + other.string());
    }
}

namespace {

// A window on the simulator with PIC16F84A chosen.
class CGuiRebuiltHexTest : public CGuiFilesTest {
protected:
    void SetUp() override {
        CGuiFilesTest::SetUp();
        m_sim.SetSocketChip(84);
        // A fatal failure in SetUp skips the test's body, but TearDown still runs and calls Stop.
        ASSERT_TRUE(m_runner.Start(false));
        m_pWindow->Engine().m_mapPortDevices["COM1"] = m_runner.SlavePath();
        COkToBoxes boxes;
        StartShown();
        m_pWindow->SetComboSel(IDC_CHIP_COMBO, 84);
        // Called by hand to do what follows when a user closes the list after choosing.
        m_pWindow->Engine().OnChipCloseUp();
    }
    // The reverse of SetUp: the base class cleans up while the simulator is still there, and only
    // then does it stop.
    void TearDown() override {
        CGuiFilesTest::TearDown();
        m_runner.Stop();
    }
    std::string Verify() {
        COkToBoxes boxes;
        Button(IDC_VERIF)->Click();
        Pump();
        return Status();
    }
    CSimulator m_sim;
    // Built from m_sim, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    CSimPtyRunner m_runner{m_sim};
};

} // namespace

TEST_F(CGuiRebuiltHexTest, StatusSaysOnceThatTheFileChangedSinceItWasChosen) {
    const std::filesystem::path hex = m_dir / "blink.hex";
    // One record with the two bytes 0A 28 at address 0, then the end record. The checksum CC makes
    // the sum zero: 02 + 0A + 28 = 34, and 34 + CC = 100 in hex.
    WriteFile(hex, ":020000000A28CC\r\n:00000001FF\r\n");
    m_pWindow->SetControlText(IDC_HEX_EDIT, hex.string());
    const std::string strFirst = Verify();
    // This first result is the baseline for the later comparisons, so an empty one would make them
    // meaningless.
    ASSERT_FALSE(strFirst.empty());
    EXPECT_EQ(strFirst.find("HEX файл изменён"), std::string::npos) << strFirst;

    // Rebuilt: the next operation reads the new file and says so below its result, with the time.
    std::filesystem::last_write_time(hex, std::filesystem::last_write_time(hex) - std::chrono::hours(1));
    // Only the file's time has moved, an hour back, with the same contents: the note depends on a
    // different time, not on a newer one or on other data.
    const std::string strSecond = Verify();
    // The leading blank is the line break that Status replaced. Starting the match there leaves
    // exactly the first result in front of the note.
    const size_t nNote = strSecond.find(" HEX файл изменён: ");
    ASSERT_NE(nNote, std::string::npos) << strSecond;
    EXPECT_EQ(strSecond.substr(0, nNote), strFirst);
    // The actual time varies, so only the length is compared; this also shows that nothing follows
    // the note.
    EXPECT_EQ(strSecond.size() - nNote, std::string(" HEX файл изменён: 04.01.2027 10:00:00").size())
        << strSecond;
    // Said once.
    EXPECT_EQ(Verify(), strFirst);

    // Another file chosen counts from its own time.
    const std::filesystem::path other = m_dir / "other.hex";
    // Its contents are the same but its time differs from the first file's, so a time remembered
    // without regard to the path would bring up the note here.
    WriteFile(other, ":020000000A28CC\r\n:00000001FF\r\n");
    m_pWindow->SetControlText(IDC_HEX_EDIT, other.string());
    EXPECT_EQ(Verify().find("HEX файл изменён"), std::string::npos);
}
