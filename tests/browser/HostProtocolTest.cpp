// The native host as the browser sees it: messages in, answers, tab commands and requests out (the
// test answers the requests as the extension does), one page inspector per tab, the warning page
// and its fallbacks, settled pages, malformed messages, and the manifest installer.
#include "browser/host/Json.h"
#include "platform/ComTypes.h"
#include "tests/inspector/InspectorSandbox.h"
#include "tests/support/Files.h"
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using namespace hookwise::platform;

using browserhost::JsonValue;
using browserhost::JsonWriter;
using browserhost::ParseJson;
using inspectortest::DefinitionSection;
using inspectortest::ReportReceiver;
using inspectortest::Sandbox;

namespace browsertest {
namespace {

const std::string kOrigin = "chrome-extension://fggigegdepebhcibdaibmkfknlpdobmf/";
const std::string kMailText = "Inbox\r\nFrom: Billing <billing@amaz0n-support.example>\r\n"
                              "To: you@home.example\r\nSubject: Order on hold\r\n\r\nHello\r\n";

using testsupport::ReadFile;

void CopyWarningPage() {
    std::ofstream out(Sandbox::Get().WarningPagePath(), std::ios::binary | std::ios::trunc);
    out << ReadFile(std::string(HOOKWISE_SOURCE_DIR) + "/data/pages/hkwpm.htm");
}

class HostProtocol : public testing::Test {
protected:
    virtual std::vector<DefinitionSection> Definitions() const {
        return {DefinitionSection{"From", {{"FROM1", "billing@amaz0n-support.example"}}}};
    }
    void SetUp() override {
        Sandbox::Get().WriteDefinitions(Definitions());
        CopyWarningPage();
        ASSERT_TRUE(host_.Start(HOOKWISE_BROWSER_HOST, {kOrigin}));
    }
    void TearDown() override {
        EXPECT_EQ(host_.Finish(), 0) << "the host ends cleanly when the browser goes";
        Sandbox::Get().RemoveDefinitions();
    }

    // Sends a message and collects what the host writes up to its answer: the commands and
    // requests, then the answer itself (last). Requests are answered on the way: "capture" with
    // the page the frame shows (pages_), the others with outcomes_ (success by default).
    std::vector<JsonValue> Exchange(const std::string& message) {
        std::vector<JsonValue> out;
        EXPECT_TRUE(host_.Send(message));
        for (;;) {
            std::optional<std::string> frame = host_.Receive();
            if (!frame) {
                ADD_FAILURE() << "no answer to " << message.substr(0, 200);
                return out;
            }
            std::optional<JsonValue> value = ParseJson(*frame);
            if (!value) {
                ADD_FAILURE() << "not JSON: " << *frame;
                return out;
            }
            out.push_back(*value);
            if (value->GetString("type") == "done")
                return out;
            if (std::optional<std::int64_t> call = value->GetInteger("call")) {
                EXPECT_TRUE(host_.Send(Reply(*value, *call)));
            }
        }
    }
    std::string Reply(const JsonValue& request, std::int64_t call) {
        JsonWriter reply;
        reply.Add("type", "reply").Add("call", call);
        std::string op = request.GetString("op").value_or("");
        if (op == "capture") {
            auto page = pages_.find(
                {request.GetInteger("tab").value_or(-1), request.GetInteger("frame").value_or(-1)});
            if (page != pages_.end())
                reply.Add("text", page->second.first).Add("html", page->second.second);
            return reply.Text();
        }
        std::string text = reply.Text();
        bool ok = outcomes_.count(op) ? outcomes_[op] : true;
        return text.substr(0, text.size() - 1) + ",\"ok\":" + (ok ? "true" : "false") + "}";
    }
    std::string Navigate(std::int64_t id, std::int64_t tab, std::int64_t frame) {
        return JsonWriter()
            .Add("type", "navigate")
            .Add("id", id)
            .Add("tab", tab)
            .Add("frame", frame)
            .Add("url", "file:///mail.html")
            .Text();
    }
    // A completed document; frame 0 now shows text and html.
    std::string Document(std::int64_t id, std::int64_t tab, std::int64_t frame,
                         const std::string& text = kMailText,
                         const std::string& html = "<p>Hello</p>") {
        if (frame == 0)
            pages_[{tab, 0}] = {text, html};
        return Event("document", id, tab, frame);
    }
    std::string Event(const std::string& type, std::int64_t id, std::int64_t tab,
                      std::int64_t frame) {
        return JsonWriter()
            .Add("type", type)
            .Add("id", id)
            .Add("tab", tab)
            .Add("frame", frame)
            .Add("url", "file:///mail.html")
            .Text();
    }
    // A frame's page that changed and settled: it shows text now.
    std::string Settled(std::int64_t id, std::int64_t tab, std::int64_t frame,
                        const std::string& text) {
        pages_[{tab, frame}] = {text, "<p>" + text + "</p>"};
        return JsonWriter()
            .Add("type", "settled")
            .Add("id", id)
            .Add("tab", tab)
            .Add("frame", frame)
            .Add("url", "http://mail.example/")
            .Add("text", text)
            .Text();
    }
    // The ops of the commands in an exchange, e.g. "stop navigate"; reading the page is left out.
    static std::string Ops(const std::vector<JsonValue>& out) {
        std::string ops;
        for (const JsonValue& value : out) {
            if (value.GetString("type") != "command" || value.GetString("op") == "capture")
                continue;
            if (!ops.empty())
                ops += ' ';
            ops += value.GetString("op").value_or("?");
        }
        return ops;
    }
    static std::int64_t Result(const std::vector<JsonValue>& out) {
        return out.empty() ? 12345 : out.back().GetInteger("result").value_or(12345);
    }

    // The frames of the requests to read a page, e.g. "0 4".
    static std::string Captures(const std::vector<JsonValue>& out) {
        std::string frames;
        for (const JsonValue& value : out) {
            if (value.GetString("op") != "capture")
                continue;
            if (!frames.empty())
                frames += ' ';
            frames += std::to_string(value.GetInteger("frame").value_or(-1));
        }
        return frames;
    }

    HostProcess host_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::string, std::string>> pages_;
    std::map<std::string, bool> outcomes_;
};

// The program the reports name: the host's parent, the browser (here the test program).
std::string ParentName() {
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.substr(path.rfind('/') + 1);
}

TEST_F(HostProtocol, BlockedMailGetsStopAndWarningPageBeforeTheAnswer) {
    ReportReceiver receiver({0});
    EXPECT_EQ(Ops(Exchange(Navigate(1, 7, 0))), "");
    EXPECT_EQ(Ops(Exchange(Navigate(2, 7, 3))), "");
    EXPECT_EQ(Ops(Exchange(Document(3, 7, 3))), "") << "an inner frame is no page";
    std::vector<JsonValue> out = Exchange(Document(4, 7, 0));
    ASSERT_EQ(Ops(out), "stop navigate");
    ASSERT_EQ(out[0].GetString("op"), "capture") << "the page is read first";
    EXPECT_EQ(out[2].GetInteger("tab"), 7);
    EXPECT_EQ(out[2].GetString("url"), "file://" + Sandbox::Get().WarningPagePath());
    EXPECT_EQ(out.back().GetInteger("id"), 4);
    EXPECT_EQ(Result(out), 0);
    EXPECT_EQ(receiver.Kinds(), "F");
    std::vector<inspectortest::MailReport> reports = receiver.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(FieldString(reports[0].record.program), ParentName());
    EXPECT_EQ(FieldString(reports[0].record.mail.from), "billing <billing@amaz0n-support.example>");
    EXPECT_EQ(FieldString(reports[0].record.mail.to), "you@home.example");
}

TEST_F(HostProtocol, AllowedMailGetsNoCommand) {
    ReportReceiver receiver({1});
    Exchange(Navigate(1, 7, 0));
    std::vector<JsonValue> out = Exchange(Document(2, 7, 0));
    EXPECT_EQ(Ops(out), "");
    EXPECT_EQ(Result(out), 0);
    EXPECT_EQ(receiver.Kinds(), "F");
}

TEST_F(HostProtocol, TabsHaveInspectorsOfTheirOwn) {
    ReportReceiver receiver({1});
    // Tab 8's navigation is pending while tab 9 completes a page: each is analysed once.
    Exchange(Navigate(1, 8, 0));
    Exchange(Navigate(2, 9, 0));
    Exchange(Document(3, 9, 0));
    EXPECT_EQ(receiver.Kinds(), "F");
    Exchange(Document(4, 8, 0));
    EXPECT_EQ(receiver.Kinds(), "FF");
}

TEST_F(HostProtocol, ClosedTabForgetsItsPendingPage) {
    ReportReceiver receiver({1});
    Exchange(Navigate(1, 7, 0));
    EXPECT_EQ(Result(Exchange(R"({"type":"quit","id":2,"tab":7})")), 0);
    Exchange(Document(3, 7, 0));
    EXPECT_EQ(receiver.Kinds(), "") << "the new inspector saw no navigation";
}

TEST_F(HostProtocol, MissingWarningPageGoesBack) {
    std::remove(Sandbox::Get().WarningPagePath().c_str());
    ReportReceiver receiver({0});
    Exchange(Navigate(1, 7, 0));
    EXPECT_EQ(Ops(Exchange(Document(2, 7, 0))), "stop goBack");
}

TEST_F(HostProtocol, WarningPageThatCannotBeShownGoesBack) {
    ReportReceiver receiver({0});
    outcomes_["navigate"] = false;
    Exchange(Navigate(1, 7, 0));
    EXPECT_EQ(Ops(Exchange(Document(2, 7, 0))), "stop navigate goBack");
    EXPECT_EQ(receiver.Kinds(), "F");
}

// Neither the warning page nor an earlier page: the tab reloads, and the reloaded page is not
// analysed again (it would be blocked and reloaded without end). A page opened after it is.
TEST_F(HostProtocol, ReloadAfterAFailedGoBackIsNotAnalysedAgain) {
    ReportReceiver receiver({0});
    outcomes_["navigate"] = false;
    outcomes_["goBack"] = false;
    Exchange(Navigate(1, 7, 0));
    EXPECT_EQ(Ops(Exchange(Document(2, 7, 0))), "stop navigate goBack refresh");
    // The reload: its frames, its completion and its settling.
    Exchange(Navigate(3, 7, 0));
    EXPECT_EQ(Ops(Exchange(Navigate(4, 7, 2))), "");
    EXPECT_EQ(Ops(Exchange(Document(5, 7, 2))), "");
    EXPECT_EQ(Ops(Exchange(Document(6, 7, 0))), "");
    EXPECT_EQ(Ops(Exchange(Settled(7, 7, 0, kMailText + "changed\r\n"))), "");
    EXPECT_EQ(receiver.Kinds(), "F") << "the reloaded page was analysed";

    // The user opens the mail again: a new load, analysed and held back again.
    Exchange(Navigate(8, 7, 0));
    EXPECT_EQ(Ops(Exchange(Document(9, 7, 0))), "stop navigate goBack refresh");
    EXPECT_EQ(receiver.Kinds(), "FF");
    Exchange(Navigate(10, 7, 0));
    EXPECT_EQ(Ops(Exchange(Document(11, 7, 0))), "");
    EXPECT_EQ(receiver.Kinds(), "FF");
}

TEST_F(HostProtocol, FailedReloadLeavesTheNextLoadAnalysed) {
    ReportReceiver receiver({0});
    outcomes_["navigate"] = false;
    outcomes_["goBack"] = false;
    outcomes_["refresh"] = false;
    Exchange(Navigate(1, 7, 0));
    EXPECT_EQ(Ops(Exchange(Document(2, 7, 0))), "stop navigate goBack refresh");
    Exchange(Navigate(3, 7, 0));
    Exchange(Document(4, 7, 0));
    EXPECT_EQ(receiver.Kinds(), "FF");
}

// The inspector reads the page when it analyses it, not when the top frame last completed: a
// sender that a script put in after the page completed is seen when an inner frame completes.
TEST_F(HostProtocol, PageIsReadWhenTheAnalysisRuns) {
    ReportReceiver receiver({1});
    Exchange(Navigate(1, 7, 0));
    Exchange(Document(2, 7, 0, "From: friend@home.example\r\nTo: you@home.example\r\n"));
    EXPECT_EQ(receiver.Kinds(), "");
    pages_[{7, 0}] = {kMailText, "<p>Hello</p>"};
    Exchange(Navigate(3, 7, 4));
    std::vector<JsonValue> out = Exchange(Document(4, 7, 4));
    EXPECT_EQ(Captures(out), "0") << "the window's document, read now";
    EXPECT_EQ(receiver.Kinds(), "F");
}

// An inner frame that starts after the page completed and never completes, or fails, does not
// keep the tab's next pages from being analysed.
TEST_F(HostProtocol, StalledOrFailedInnerFrameDoesNotStopTheNextPage) {
    ReportReceiver receiver({1});
    Exchange(Navigate(1, 7, 0));
    Exchange(Document(2, 7, 0, "Nothing here\r\n"));
    Exchange(Navigate(3, 7, 5)); // stalls for good
    Exchange(Navigate(4, 7, 0));
    Exchange(Document(5, 7, 0));
    EXPECT_EQ(receiver.Kinds(), "F");

    Exchange(Navigate(6, 7, 6));
    EXPECT_EQ(Result(Exchange(Event("error", 7, 7, 6))), 0);
    // A script shows another mail and adds a frame: its completion analyses the window again.
    pages_[{7, 0}] = {"From: billing@amaz0n-support.example\r\nTo: other@home.example\r\n", "<p/>"};
    Exchange(Navigate(8, 7, 8));
    Exchange(Document(9, 7, 8));
    EXPECT_EQ(receiver.Kinds(), "FF") << "the failed frame was still pending";
}

// A page that changes without a navigation is analysed once per mail it shows; an inner frame's
// mail is read from that frame.
TEST_F(HostProtocol, SettledPagesAreAnalysedOncePerMail) {
    ReportReceiver receiver({1});
    Exchange(Navigate(1, 7, 0));
    Exchange(Document(2, 7, 0, "Inbox\r\n"));
    std::vector<JsonValue> out = Exchange(Settled(3, 7, 0, "Inbox\r\nstill no mail\r\n"));
    EXPECT_EQ(Captures(out), "") << "a page without a mail is not read again";
    out = Exchange(Settled(4, 7, 0, kMailText));
    EXPECT_EQ(Captures(out), "0");
    EXPECT_EQ(receiver.Kinds(), "F");
    Exchange(Settled(5, 7, 0, kMailText + "a clock ticked\r\n"));
    EXPECT_EQ(receiver.Kinds(), "F") << "the same mail is not reported twice";

    std::string other = "From: billing@amaz0n-support.example\r\nTo: you@home.example\r\n"
                        "Subject: Second notice\r\n";
    out = Exchange(Settled(6, 7, 3, other));
    EXPECT_EQ(Captures(out), "3");
    ASSERT_EQ(receiver.Kinds(), "FF");
    EXPECT_EQ(FieldString(receiver.Reports()[1].record.mail.subject), "second notice");

    // A new page of the tab: the first mail counts as new again.
    Exchange(Navigate(7, 7, 0));
    Exchange(Document(8, 7, 0, "Inbox\r\n"));
    Exchange(Settled(9, 7, 0, kMailText));
    EXPECT_EQ(receiver.Kinds(), "FFF");
}

// A script shows the mail, then adds an inner frame: the frame's completion reads the window's
// document again, which shows the mail already analysed on this page.
TEST_F(HostProtocol, InnerFrameCompletingAfterTheMailSettledDoesNotReportItAgain) {
    ReportReceiver receiver({1});
    Exchange(Navigate(1, 7, 0));
    Exchange(Document(2, 7, 0, "Inbox\r\n"));
    Exchange(Settled(3, 7, 0, kMailText));
    Exchange(Navigate(4, 7, 5));
    Exchange(Document(5, 7, 5));
    EXPECT_EQ(receiver.Kinds(), "F");
    // The window completing anew is a new page, analysed again.
    Exchange(Navigate(6, 7, 0));
    Exchange(Document(7, 7, 0));
    EXPECT_EQ(receiver.Kinds(), "FF");
}

TEST_F(HostProtocol, CompletedMailIsNotAnalysedAgainWhenItSettles) {
    ReportReceiver receiver({1});
    Exchange(Navigate(1, 7, 0));
    Exchange(Document(2, 7, 0));
    Exchange(Settled(3, 7, 0, kMailText));
    EXPECT_EQ(receiver.Kinds(), "F");
}

TEST_F(HostProtocol, UnreadablePageIsNotAnalysed) {
    ReportReceiver receiver({0});
    Exchange(Navigate(1, 7, 0));
    // The extension could not read the page: no capture members.
    std::vector<JsonValue> out =
        Exchange(R"({"type":"document","id":2,"tab":7,"frame":0,"url":"chrome://newtab/"})");
    EXPECT_EQ(Ops(out), "");
    EXPECT_EQ(receiver.Kinds(), "");
}

TEST_F(HostProtocol, MalformedMessagesAreRefusedAndTheHostGoesOn) {
    const HRESULT invalid = E_INVALIDARG;
    EXPECT_EQ(Result(Exchange("not json")), invalid);
    EXPECT_EQ(Result(Exchange("[1,2]")), invalid);
    EXPECT_EQ(Result(Exchange(R"({"type":"navigate","id":3,"frame":0})")), invalid);
    EXPECT_EQ(Result(Exchange(R"({"type":"navigate","id":4,"tab":"7","frame":0})")), invalid);
    EXPECT_EQ(Result(Exchange(R"({"type":"document","id":5,"tab":7})")), invalid);
    EXPECT_EQ(Result(Exchange(R"({"type":"reload","id":6,"tab":7})")), invalid);
    EXPECT_EQ(Result(Exchange(R"({"type":"settled","id":8,"tab":7,"frame":0})")), invalid);
    // A reply nobody waits for (its request gave up) gets no answer; the next message does.
    EXPECT_TRUE(host_.Send(R"({"type":"reply","call":999,"ok":true})"));
    EXPECT_EQ(Result(Exchange(std::string(200, '[') + std::string(200, ']'))), invalid);
    EXPECT_EQ(Exchange(R"({"type":"bogus","id":77,"tab":1})").back().GetInteger("id"), 77);

    ReportReceiver receiver({1});
    Exchange(Navigate(10, 7, 0));
    Exchange(Document(11, 7, 0));
    EXPECT_EQ(receiver.Kinds(), "F");
}

TEST_F(HostProtocol, ControlCharactersAndNonAsciiTextArriveIntact) {
    ReportReceiver receiver({1});
    Exchange(Navigate(1, 7, 0));
    std::string text = "From: J\xC3\xB6rg \"Q\" <billing@amaz0n-support.example>\r\nTo: \t you\r\n";
    Exchange(Document(2, 7, 0, text));
    std::vector<inspectortest::MailReport> reports = receiver.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(FieldString(reports[0].record.mail.from),
              "j\xC3\xB6rg \"q\" <billing@amaz0n-support.example>");
}

// ---- the pages a tab opens ----

// A page listed with its path; the other pages of its site are not listed.
const char kListedPage[] = "evil.test/login.html";

class PageCheck : public HostProtocol {
protected:
    std::vector<DefinitionSection> Definitions() const override {
        std::vector<DefinitionSection> sections = HostProtocol::Definitions();
        sections.push_back(DefinitionSection{"HostLink", {{"HLINK1", kListedPage}}});
        return sections;
    }
    static std::string Url(std::int64_t id, std::int64_t tab, const std::string& url) {
        return JsonWriter().Add("type", "url").Add("id", id).Add("tab", tab).Add("url", url).Text();
    }
    // The "allow" of an answer: 1 true, 0 false, -1 missing.
    static int Allowed(const std::vector<JsonValue>& out) {
        const JsonValue* allow = out.empty() ? nullptr : out.back().Find("allow");
        if (!allow || allow->GetType() != JsonValue::Type::Bool)
            return -1;
        return allow->AsBool() ? 1 : 0;
    }
};

struct AddressRow {
    const char* name;
    std::string url;
    bool listed;
    const char* port = ""; // the record's port, for listed rows
};

std::string RowName(const testing::TestParamInfo<AddressRow>& info) {
    return info.param.name;
}

const AddressRow kAddressRows[] = {
    {.name = "Https", .url = "https://evil.test/login.html", .listed = true, .port = "443"},
    {.name = "CaseWwwPortQueryAndFragment",
     .url = "http://WWW.Evil.Test:8080/login.html?next=1#top",
     .listed = true,
     .port = "8080"},
    {.name = "UserInfo",
     .url = "https://user:secret@evil.test/login.html",
     .listed = true,
     .port = "443"},
    {.name = "LongQueryIsCut",
     .url = "https://evil.test/login.html?session=" + std::string(1000, 'a'),
     .listed = true,
     .port = "443"},
    {.name = "OtherPageOfTheSite", .url = "https://evil.test/welcome.html", .listed = false},
    {.name = "LongerPageName", .url = "https://evil.test/login.htmlx", .listed = false},
    {.name = "OtherSite", .url = "https://good.example/login.html", .listed = false},
    {.name = "Ipv6Host", .url = "http://[::1]:8080/login.html", .listed = false},
    {.name = "NoHost", .url = "http:///evil.test/login.html", .listed = false},
    {.name = "Ftp", .url = "ftp://evil.test/login.html", .listed = false},
    {.name = "File", .url = "file:///evil.test/login.html", .listed = false},
    {.name = "NoScheme", .url = "evil.test/login.html", .listed = false},
    {.name = "Empty", .url = "", .listed = false},
};

class PageAddresses : public PageCheck, public testing::WithParamInterface<AddressRow> {};

// Allowed by the tray program: the page stays (no command), and a listed one was reported with
// the address as the browser opened it.
TEST_P(PageAddresses, ListedAddressIsReportedOnce) {
    const AddressRow& row = GetParam();
    ReportReceiver receiver({1});
    std::vector<JsonValue> out = Exchange(Url(5, 7, row.url));
    EXPECT_EQ(Ops(out), "");
    EXPECT_EQ(out.back().GetInteger("id"), 5);
    EXPECT_EQ(Result(out), 0);
    EXPECT_EQ(Allowed(out), 1);
    std::vector<inspectortest::MailReport> reports = receiver.Reports();
    ASSERT_EQ(reports.size(), row.listed ? 1u : 0u);
    if (!row.listed)
        return;
    const DetectionRecord& r = reports[0].record;
    EXPECT_EQ(reports[0].code, kReportUrl);
    EXPECT_EQ(reports[0].size, kDetectionRecordSize);
    EXPECT_EQ(r.web.kind, kKindUrl);
    EXPECT_EQ(FieldString(r.web.url), row.url.substr(0, 260));
    EXPECT_EQ(FieldString(r.port), row.port);
    EXPECT_EQ(FieldString(r.hostAddress), "");
    EXPECT_EQ(FieldString(r.program), ParentName());
}

INSTANTIATE_TEST_SUITE_P(Urls, PageAddresses, testing::ValuesIn(kAddressRows), RowName);

TEST_F(PageCheck, BlockedPageIsReplacedByTheWarningPage) {
    ReportReceiver receiver({0});
    std::vector<JsonValue> out = Exchange(Url(1, 7, "https://evil.test/login.html"));
    ASSERT_EQ(Ops(out), "stop navigate");
    EXPECT_EQ(out[1].GetInteger("tab"), 7);
    EXPECT_EQ(out[1].GetString("url"), "file://" + Sandbox::Get().WarningPagePath());
    EXPECT_EQ(Allowed(out), 0);
    EXPECT_EQ(receiver.Kinds(), "U");

    // The same page opened again is asked about again: the tray program remembers answers.
    EXPECT_EQ(Ops(Exchange(Url(2, 7, "https://evil.test/login.html"))), "stop navigate");
    EXPECT_EQ(receiver.Kinds(), "UU");
}

// Without the warning page the tab goes back; without an earlier page it shows an empty one. It
// is never reloaded: the reload would be blocked again, without end.
TEST_F(PageCheck, BlockedPageWithoutWarningPageGoesBackOrEmpty) {
    std::remove(Sandbox::Get().WarningPagePath().c_str());
    ReportReceiver receiver({0});
    EXPECT_EQ(Ops(Exchange(Url(1, 7, "https://evil.test/login.html"))), "stop goBack");
    outcomes_["goBack"] = false;
    std::vector<JsonValue> out = Exchange(Url(2, 7, "https://evil.test/login.html"));
    ASSERT_EQ(Ops(out), "stop goBack navigate");
    EXPECT_EQ(out.back().GetString("type"), "done");
    EXPECT_EQ(out[out.size() - 2].GetString("url"), "about:blank");
    EXPECT_EQ(Allowed(out), 0);
}

// The tray program not running: its working database is gone with it, so nothing is listed and
// every page loads. A database left behind without a tray program to answer blocks the listed
// page, as it blocks a listed mail.
TEST_F(PageCheck, WithoutTrayProgramOnlyALeftoverDatabaseBlocks) {
    std::vector<JsonValue> out = Exchange(Url(1, 7, "https://evil.test/login.html"));
    EXPECT_EQ(Ops(out), "stop navigate");
    EXPECT_EQ(Allowed(out), 0);
    Sandbox::Get().RemoveDefinitions();
    out = Exchange(Url(2, 7, "https://evil.test/login.html"));
    EXPECT_EQ(Ops(out), "");
    EXPECT_EQ(Allowed(out), 1);
}

// A page's address check and the analysis of its mail are separate: both report.
TEST_F(PageCheck, MailOfACheckedPageIsStillAnalysed) {
    ReportReceiver receiver({1});
    Exchange(Url(1, 7, "https://evil.test/login.html"));
    Exchange(Navigate(2, 7, 0));
    Exchange(Document(3, 7, 0));
    EXPECT_EQ(receiver.Kinds(), "UF");
}

TEST_F(PageCheck, MalformedQuestionsAreRefused) {
    ReportReceiver receiver({0});
    const HRESULT invalid = E_INVALIDARG;
    EXPECT_EQ(Result(Exchange(R"({"type":"url","id":1,"tab":7})")), invalid);
    EXPECT_EQ(Result(Exchange(R"({"type":"url","id":2,"tab":7,"url":5})")), invalid);
    EXPECT_EQ(Result(Exchange(R"({"type":"url","id":3,"url":"https://evil.test/login.html"})")),
              invalid);
    EXPECT_EQ(receiver.Kinds(), "");
}

// ---- installer ----

TEST(HostInstaller, WritesAndRemovesTheManifestInAProfile) {
    std::string profile = Sandbox::Get().Root() + "/profile-install";
    std::string output;
    ASSERT_EQ(RunCommand({HOOKWISE_BROWSER_HOST, "--install", "--profile", profile}, &output), 0)
        << output;
    std::string manifestPath = profile + "/NativeMessagingHosts/com.corvane.hookwise.json";
    std::optional<JsonValue> manifest = ParseJson(ReadFile(manifestPath));
    ASSERT_TRUE(manifest) << ReadFile(manifestPath);
    EXPECT_EQ(manifest->GetString("name"), "com.corvane.hookwise");
    EXPECT_EQ(manifest->GetString("type"), "stdio");
    char real[4096] = {};
    ASSERT_NE(realpath(HOOKWISE_BROWSER_HOST, real), nullptr);
    EXPECT_EQ(manifest->GetString("path"), std::string(real));
    EXPECT_NE(ReadFile(manifestPath).find("\"" + kOrigin + "\""), std::string::npos);

    // Installing again replaces the manifest; removing it twice is fine.
    EXPECT_EQ(RunCommand({HOOKWISE_BROWSER_HOST, "--install", "--profile", profile}), 0);
    EXPECT_EQ(RunCommand({HOOKWISE_BROWSER_HOST, "--uninstall", "--profile", profile}), 0);
    struct stat info {};
    EXPECT_NE(stat(manifestPath.c_str(), &info), 0);
    EXPECT_EQ(RunCommand({HOOKWISE_BROWSER_HOST, "--uninstall", "--profile", profile}), 0);
}

TEST(HostInstaller, RefusesUnknownOptions) {
    EXPECT_EQ(RunCommand({HOOKWISE_BROWSER_HOST, "--frobnicate"}), 2);
    EXPECT_EQ(RunCommand({HOOKWISE_BROWSER_HOST, "--profile", "/tmp"}), 2);
}

TEST(HostInstaller, DefaultsToTheUsersChromiumFolder) {
    std::string config = Sandbox::Get().Root() + "/xdg-config";
    std::string output;
    ASSERT_EQ(RunCommand({"env", "XDG_CONFIG_HOME=" + config, HOOKWISE_BROWSER_HOST, "--install"},
                         &output),
              0)
        << output;
    struct stat info {};
    EXPECT_EQ(
        stat((config + "/chromium/NativeMessagingHosts/com.corvane.hookwise.json").c_str(), &info),
        0);
}

} // namespace
} // namespace browsertest
