// The window's side of the benchmarks, run with the real main window on a display
// (Xvfb in the scripts), each held against the engine in the same process:
//
//   quillmark_window_bench refresh <folder> [repetitions]
//       chooses the folder through the window's picker once to warm up, then
//       <repetitions> times (5 by default) a fresh ListFolder of the folder
//       and a RefreshFileList that lasts until the file list is painted and the
//       display server has drawn it; prints list_ms, refresh_ms (wall clock),
//       list_cpu_ms, refresh_cpu_ms (CPU time), each a median, and files=<n>
//       rows=<n> collate=<the LC_COLLATE in force>
//   quillmark_window_bench peak <folder>
//       the most memory the window holds at once with that folder: the folder
//       chosen through the picker, the list painted, then refreshed as after a
//       pass and painted again; prints peak_mb=<the process's peak resident size,
//       in MiB> rows=<n> collate=<the LC_COLLATE in force>. Nothing else is listed
//       in this process, so the peak is the window's own.
//   quillmark_window_bench pass <scratch folder> <files> [rounds]
//       <rounds> times (5 by default), the two sides taking turns at going first:
//       a fresh folder of <files> files named IMG_0000001.jpg and on, renamed
//       IMG_ -> PIC_ by RunPass with a sink that does nothing, no journal; and another such
//       folder, chosen through the window's picker and renamed by a press of the
//       start button in Replace mode, timed from the press until the last progress
//       report returns (the window then ends the pass with EndRun, whose list
//       refresh is left out). Prints pass_ms, window_ms (wall clock), pass_cpu_ms,
//       window_cpu_ms (CPU time), each a median; for the record press_ms (the
//       whole press), refresh_ms (one RefreshFileList of the renamed folder) and
//       reports_ms (as many progress reports as files, without renames); and
//       files=<n> left=<names still holding IMG_> opened=<home page openings>
//       dialogs=<message boxes shown, which means failed renames>.
//   quillmark_window_bench preview <folder> <large folder> [repetitions]
//       opens the preview window over <folder>; <repetitions> times (5 by default)
//       a fresh ListFolder of the folder, and a keystroke in the find box of
//       Replace mode (a change of its text, which tells the window as typing does)
//       timed until the preview is ready and its rows are painted; prints
//       list_cpu_ms and preview_cpu_ms (CPU time, medians) with list_ms and
//       preview_ms (wall clock). Then the folder becomes <large folder>, and after a
//       keystroke the event loop is run until its preview is ready: max_stall_ms is
//       the longest time between two turns of the loop, the keystroke's own handling
//       included, and large_files=<n> the rows shown.
//
// CPU time is that of the whole process, all threads, kernel time included (the
// collation keys are computed on two threads); on a machine that others share it
// moves far less than the wall clock, which is printed beside it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uilocale.h>
#include <wx/wx.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pass/listing.h"
#include "pass/pass.h"
#include "platform/file_system.h"
#include "ui/control_ids.h"
#include "ui/file_list_view.h"
#include "ui/preview_pane.h"
#include "ui/quillmark_dlg.h"

namespace {

using namespace quillmark;
using bench::CountArgument;
using bench::Fail;
using bench::Median;

// Wall-clock and whole-process CPU time since construction.
class Timer {
public:
    Timer() : m_wall(std::chrono::steady_clock::now()), m_cpu(ProcessCpu()) {}
    double WallMs() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_wall).count();
    }
    double CpuMs() const { return (ProcessCpu() - m_cpu) / 1e6; }

private:
    static double ProcessCpu() {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    }
    std::chrono::steady_clock::time_point m_wall;
    double m_cpu;
};

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// A pass that fails shows a message box; nobody is there to close it, so the
// box is answered at once and counted, and a count above zero spoils the figure.
class AnswerDialogs : public wxModalDialogHook {
public:
    int shown = 0;

protected:
    int Enter(wxDialog*) override {
        ++shown;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class SilentSink final : public PassSink {
public:
    void File(std::int32_t, std::int32_t, std::string_view, std::string_view, FileStatus,
              platform::FileErrorCause) override {}
};

// The listing for a pass, as a folder choice makes it; its count of files.
std::int32_t List(const std::u16string& folderPath, FolderListing& listing) {
    ListFolder(folderPath, listing, platform::Leftovers::mend);
    return listing.files.size();
}

// Handles the events that wait, without waiting for more.
void Pump() {
    wxTheApp->ProcessPendingEvents();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending()) loop->Dispatch();
    wxTheApp->ProcessIdle();
}

// The main window, noting when the pass reports its last file: the window ends
// the pass (EndRun, which refreshes the list) right after that report.
class TimedDlg : public CQuillmarkDlg {
public:
    using CQuillmarkDlg::CQuillmarkDlg;

    void ReportProgress(std::int32_t fileNumber, std::int32_t fileCount) override {
        CQuillmarkDlg::ReportProgress(fileNumber, fileCount);
        if (passTimer != nullptr && fileNumber == fileCount) {
            lastReportWall = passTimer->WallMs();
            lastReportCpu = passTimer->CpuMs();
        }
    }

    const Timer* passTimer = nullptr;
    double lastReportWall = -1, lastReportCpu = -1;
};

// The main window with a picker that gives the folder the bench names and an
// opener that does nothing (the pass would otherwise start a browser each time).
class Window {
public:
    Window() {
        ui::DialogServices services;
        services.pickFolder = [this](wxWindow*) { return m_pick; };
        services.openWebAddress = [this](const std::u16string&) { ++opened; };
        m_dialog = new TimedDlg(services);
        m_dialog->SetBackgroundColor(wxColour(10, 150, 200));
        m_dialog->InitDialog();
        m_list = static_cast<ui::FileListView*>(m_dialog->FindWindow(IDC_FILE_LIST));
        // Bound handlers run before the list's own paint handler, which follows in
        // the same dispatch (Skip); once the dispatch is over the rows are drawn.
        m_list->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            m_painted = true;
            event.Skip();
        });
        m_dialog->Show();
        WaitUntilPainted();
    }
    ~Window() {
        m_dialog->Destroy();
        Pump();
    }

    TimedDlg& dialog() { return *m_dialog; }

    void Press(int id) {
        wxWindow* control = m_dialog->FindWindow(id);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(control);
        control->ProcessWindowEvent(click);
    }

    void ChooseFolder(const std::string& folder) {
        m_pick = platform::DecodeName(folder);
        Press(IDC_CHOOSE_FOLDER);
        if (m_dialog->fileNames().empty()) Fail("the window listed no files in " + folder);
    }

    void ChooseReplace(const wxString& find, const wxString& put) {
        auto* radio = static_cast<wxRadioButton*>(m_dialog->FindWindow(IDC_MODE_REPLACE));
        radio->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, IDC_MODE_REPLACE);
        click.SetEventObject(radio);
        click.SetInt(1);
        radio->ProcessWindowEvent(click);
        static_cast<wxTextCtrl*>(m_dialog->FindWindow(IDC_REPLACE_FIND))->ChangeValue(find);
        static_cast<wxTextCtrl*>(m_dialog->FindWindow(IDC_REPLACE_WITH))->ChangeValue(put);
    }

    // Marks the list as not yet painted; WaitUntilPainted then waits for its next paint.
    void ExpectPaint() { m_painted = false; }

    // Lets the list paint (at once where the toolkit can, else at its next frame)
    // and waits until the display server has drawn what was sent.
    void WaitUntilPainted() {
        m_list->Update();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (!m_painted) {
            if (std::chrono::steady_clock::now() > giveUp) Fail("the file list was never painted");
            wxTheApp->ProcessPendingEvents();
            loop->DispatchTimeout(10);
        }
        gdk_display_sync(gdk_display_get_default());
    }

    int opened = 0;

private:
    TimedDlg* m_dialog = nullptr;
    ui::FileListView* m_list = nullptr;
    std::u16string m_pick;
    bool m_painted = false;
};

int TimeRefresh(const std::string& folder, long repetitions) {
    Window window;
    window.ChooseFolder(folder);  // warm-up, as a user's first choice
    window.WaitUntilPainted();
    const std::u16string folderPath = window.dialog().folderPath();

    std::vector<double> listWall, listCpu, refreshWall, refreshCpu;
    std::int32_t files = 0;
    for (long i = 0; i < repetitions; ++i) {
        {
            FolderListing fresh;  // a first listing, as after a folder choice
            Timer timer;
            files = List(folderPath, fresh);
            listWall.push_back(timer.WallMs());
            listCpu.push_back(timer.CpuMs());
        }
        Pump();
        window.ExpectPaint();
        Timer timer;
        window.dialog().RefreshFileList();
        window.WaitUntilPainted();
        refreshWall.push_back(timer.WallMs());
        refreshCpu.push_back(timer.CpuMs());
    }
    auto* list = static_cast<ui::FileListView*>(window.dialog().FindWindow(IDC_FILE_LIST));
    std::printf("list_ms=%.3f refresh_ms=%.3f list_cpu_ms=%.3f refresh_cpu_ms=%.3f files=%d rows=%zu collate=%s\n",
                Median(listWall), Median(refreshWall), Median(listCpu), Median(refreshCpu), files,
                list->GetItemCount(), std::setlocale(LC_COLLATE, nullptr));
    return 0;
}

int MeasurePeak(const std::string& folder) {
    Window window;
    window.ChooseFolder(folder);
    window.WaitUntilPainted();
    window.ExpectPaint();
    window.dialog().RefreshFileList();
    window.WaitUntilPainted();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto* list = static_cast<ui::FileListView*>(window.dialog().FindWindow(IDC_FILE_LIST));
    std::printf("peak_mb=%.1f rows=%zu collate=%s\n", static_cast<double>(usage.ru_maxrss) / 1024.0,
                list->GetItemCount(), std::setlocale(LC_COLLATE, nullptr));
    return 0;
}

void MakeFiles(const std::string& folder, long count) {
    if (mkdir(folder.c_str(), 0755) != 0) Fail("cannot create " + folder + ": " + std::strerror(errno));
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) Fail("cannot open " + folder + ": " + std::strerror(errno));
    char name[32];
    for (long i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof name, "IMG_%07ld.jpg", i);
        int fd = openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) Fail(std::string("cannot create ") + name + " in " + folder + ": " + std::strerror(errno));
        close(fd);
    }
    close(folderFd);
}

// The names of the folder that still hold the text.
std::size_t NamesHolding(const std::u16string& folderPath, const std::u16string& text) {
    FolderListing listing;
    List(folderPath, listing);
    const std::string bytes = platform::EncodeName(text);
    std::size_t holding = 0;
    listing.files.ForEach([&](std::string_view name) {
        if (name.find(bytes) != std::string_view::npos) ++holding;
    });
    return holding;
}

struct PassTimes {
    std::vector<double> engineWall, engineCpu, windowWall, windowCpu, pressWall, refreshWall, reportWall;
    std::size_t left = 0;
    int opened = 0;
};

void TimeEnginePass(const std::string& folder, long files, PassTimes& times) {
    MakeFiles(folder, files);
    const std::u16string folderPath = platform::FolderPathFrom(platform::DecodeName(folder));
    RenameParams params;
    params.mode = RenameMode::Replace;
    params.findText = u"IMG_";
    params.replaceText = u"PIC_";
    FolderListing listing;
    List(folderPath, listing);
    SilentSink sink;
    Timer timer;
    RunPass(folderPath, listing.files, params, sink);
    times.engineWall.push_back(timer.WallMs());
    times.engineCpu.push_back(timer.CpuMs());
    times.left += NamesHolding(folderPath, u"IMG_");
    std::filesystem::remove_all(folder);
}

void TimeWindowPass(const std::string& folder, long files, PassTimes& times) {
    MakeFiles(folder, files);
    Window window;
    window.ChooseFolder(folder);
    window.ChooseReplace(L"IMG_", L"PIC_");
    window.WaitUntilPainted();
    Pump();

    Timer press;
    window.dialog().passTimer = &press;
    window.Press(IDOK);  // OnBnClickedStart, through the button
    const double pressMs = press.WallMs();
    window.dialog().passTimer = nullptr;
    if (window.dialog().lastReportWall < 0) Fail("the window's pass never reported its last file");
    times.windowWall.push_back(window.dialog().lastReportWall);
    times.windowCpu.push_back(window.dialog().lastReportCpu);
    times.pressWall.push_back(pressMs);
    times.left += NamesHolding(window.dialog().folderPath(), u"IMG_");
    times.opened += window.opened;

    // What the end of the pass adds, for the record: the list refresh, and, on their
    // own, as many progress reports as the pass made (no renames).
    Timer refresh;
    window.dialog().RefreshFileList();
    times.refreshWall.push_back(refresh.WallMs());
    Timer reports;
    for (long i = 1; i <= files; ++i) {
        window.dialog().ReportProgress(static_cast<std::int32_t>(i), static_cast<std::int32_t>(files));
    }
    times.reportWall.push_back(reports.WallMs());
    std::filesystem::remove_all(folder);
}

int TimePass(const std::string& scratch, long files, long rounds) {
    AnswerDialogs dialogs;
    dialogs.Register();
    PassTimes times;
    for (long round = 0; round < rounds; ++round) {
        // Each side goes first in every other round: the folder made second is made
        // while the kernel still frees the files of the one removed before it.
        const std::string engineFolder = scratch + "/engine-" + std::to_string(round);
        const std::string windowFolder = scratch + "/window-" + std::to_string(round);
        if (round % 2 == 0) {
            TimeEnginePass(engineFolder, files, times);
            TimeWindowPass(windowFolder, files, times);
        } else {
            TimeWindowPass(windowFolder, files, times);
            TimeEnginePass(engineFolder, files, times);
        }
        std::fprintf(stderr,
                     "  round %ld: RunPass %7.1f ms   window pass up to EndRun %7.1f ms"
                     "   (whole press %.1f ms; refresh alone %.1f ms; %ld progress reports alone %.1f ms)\n",
                     round + 1, times.engineWall.back(), times.windowWall.back(), times.pressWall.back(),
                     times.refreshWall.back(), files, times.reportWall.back());
    }
    dialogs.Unregister();
    std::printf("pass_ms=%.3f window_ms=%.3f pass_cpu_ms=%.3f window_cpu_ms=%.3f press_ms=%.3f refresh_ms=%.3f "
                "reports_ms=%.3f files=%ld left=%zu opened=%d dialogs=%d\n",
                Median(times.engineWall), Median(times.windowWall), Median(times.engineCpu),
                Median(times.windowCpu), Median(times.pressWall), Median(times.refreshWall),
                Median(times.reportWall), files, times.left, times.opened, dialogs.shown);
    return 0;
}

// Waits until the preview shows what was asked for last, then lets its rows paint
// and waits for the display server to draw them.
void WaitForPreview(ui::PreviewPane& preview) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!preview.ready()) {
        if (std::chrono::steady_clock::now() > giveUp) Fail("the preview was never ready");
        wxTheApp->ProcessPendingEvents();
        loop->DispatchTimeout(1);
    }
    // The rows are drawn by the list's own child windows, here as in the toolkit's
    // generic list.
    wxListCtrl* list = preview.rowList();
    list->Refresh();
    for (wxWindow* part : list->GetChildren()) part->Update();
    list->Update();
    gdk_display_sync(gdk_display_get_default());
}

int TimePreview(const std::string& folder, const std::string& largeFolder, long repetitions) {
    Window window;
    window.ChooseFolder(folder);
    window.ChooseReplace(L"IMG_", L"PIC_");
    window.WaitUntilPainted();
    window.dialog().OnPreview();
    ui::PreviewPane& preview = *window.dialog().preview();
    WaitForPreview(preview);
    auto* find = static_cast<wxTextCtrl*>(window.dialog().FindWindow(IDC_REPLACE_FIND));
    const std::u16string folderPath = window.dialog().folderPath();

    std::vector<double> listWall, listCpu, previewWall, previewCpu;
    for (long i = 0; i < repetitions; ++i) {
        {
            FolderListing fresh;
            Timer timer;
            List(folderPath, fresh);
            listWall.push_back(timer.WallMs());
            listCpu.push_back(timer.CpuMs());
        }
        Pump();
        Timer timer;
        find->SetValue(i % 2 == 0 ? L"IMG" : L"IMG_");  // one key typed, or taken back
        WaitForPreview(preview);
        previewWall.push_back(timer.WallMs());
        previewCpu.push_back(timer.CpuMs());
    }

    const auto files = static_cast<std::size_t>(window.dialog().fileNames().size());
    window.ChooseFolder(largeFolder);
    WaitForPreview(preview);
    Pump();
    double maxStall = 0;
    auto last = std::chrono::steady_clock::now();
    find->SetValue(L"IMG");
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const auto giveUp = last + std::chrono::seconds(300);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        maxStall = std::max(maxStall, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        if (preview.ready()) break;
        if (now > giveUp) Fail("the large preview was never ready");
        wxTheApp->ProcessPendingEvents();
        loop->DispatchTimeout(1);
    }
    std::printf("list_ms=%.3f preview_ms=%.3f list_cpu_ms=%.3f preview_cpu_ms=%.3f max_stall_ms=%.3f files=%zu "
                "large_files=%zu\n",
                Median(listWall), Median(previewWall), Median(listCpu), Median(previewCpu), maxStall, files,
                preview.RowCount());
    return 0;
}

[[noreturn]] void Usage() {
    Fail("usage: quillmark_window_bench refresh <folder> [repetitions]\n"
         "       quillmark_window_bench peak <folder>\n"
         "       quillmark_window_bench pass <scratch folder> <files> [rounds]\n"
         "       quillmark_window_bench preview <folder> <large folder> [repetitions]");
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    if (argc < 3) Usage();
    const std::string command = argv[1];
    const bool refresh = command == "refresh" && argc <= 4;
    const bool peak = command == "peak" && argc == 3;
    const bool pass = command == "pass" && argc >= 4 && argc <= 5;
    const bool previewCommand = command == "preview" && argc >= 4 && argc <= 5;
    if (!refresh && !peak && !pass && !previewCommand) Usage();

    // As the program starts (app/main_gtk.cpp): without GTK's GL visuals.
    g_setenv("GDK_GL", "disable", FALSE);
    wxApp::SetInstance(new BenchApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit()) {
        Fail("the window benchmark needs a display (run it under xvfb-run -a)");
    }
    // The user's locale, as the program sets it at start-up: the list sorts by it.
    wxUILocale::UseDefault();
    int result;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        if (peak) {
            result = MeasurePeak(argv[2]);
        } else if (previewCommand) {
            result = TimePreview(argv[2], argv[3], CountArgument(argc, argv, 4, 5));
        } else {
            result = refresh ? TimeRefresh(argv[2], CountArgument(argc, argv, 3, 5))
                             : TimePass(argv[2], CountArgument(argc, argv, 3, 100000), CountArgument(argc, argv, 4, 5));
        }
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
