// A bill PDF with one line whose cloth name and work type are each N characters long (the form
// lets them through), from the stand-in program, beside the same bill with a short line (the
// anchor); and a delivery-days read sent while that PDF is being made. Per length: the PDF's
// median time, the read's median and slowest, and how the PDF's time grows from one length to
// the next (the whole request: fitting in one pass grows at most as the length, plus the fixed
// cost; fitting by measuring the whole text again for each character dropped grew as its square).
//   standin_pdf_bench [runs, default 5] [lengths..., default 10000 100000]
// BENCH_STANDIN=path runs another build's standin-server (to time two builds in turns).
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "standin_program.h"

namespace {

const std::string kAddLine = "/applications/varorivova/billing/other/update_other_bill.php";
const std::string kCreate = "/applications/varorivova/billing/other/create_bill.php";
const std::string kShare = "/applications/varorivova/billing/other/get_other_bill_share.php";
const std::string kDays = "/applications/revudavedaraz/billing/get_deliv_days.php";
constexpr const char *kForm = "application/x-www-form-urlencoded";

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// "key":"value" or "key":number of a flat answer.
std::string field(const std::string &body, const std::string &key) {
    const size_t at = body.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    size_t from = at + key.size() + 3;
    if (body[from] == '"') ++from;
    const size_t end = body.find_first_of("\",}", from);
    return body.substr(from, end - from);
}

std::string longText(const std::string &start, size_t length) {
    std::string text = start;
    while (text.size() < length) text += "abcdefghij";
    text.resize(length);
    return text;
}

// A new bill with one line of that cloth and work type; its id and number as a form's fields.
std::string billWithLine(httplib::Client &client, const std::string &cloth, const std::string &work) {
    const auto made = client.Post(kCreate,
                                  "bill_type=Other&client_name=Bench&whatsapp_no=9876500000&user_id=1002&branch_code=BR01"
                                  "&bill_time=10%3A00%3A00&bill_date=15-01-2025&deliv_date=18-01-2025",
                                  kForm);
    if (!made) return {};
    const std::string id = field(made->body, "bill_id"), no = field(made->body, "bill_no");
    std::string encodedNo;
    for (char c : no) encodedNo += c == '/' ? std::string("%2F") : std::string(1, c);
    const std::string bill = "bill_id=" + id + "&billNo=" + encodedNo;
    const auto line = client.Post(kAddLine,
                                  "bill_id=" + id + "&billno=" + encodedNo +
                                      "&userid=1002&branch_code=BR01&bdate=15-01-2025&delidate=18-01-2025"
                                      "&whatsappNo=9876500000&clthname=" + cloth + "&worktype=" + work +
                                      "&clthqty=1&clthrat=10&clthtotamt=10.00",
                                  kForm);
    if (!line || line->body.find("success") == std::string::npos) std::fprintf(stderr, "line not added\n");
    return bill + "&branch_code=BR01";
}

struct Times {
    std::vector<double> pdf, read;
};

// The PDF asked on one connection; 2 ms later (it is being made by then wherever it takes
// longer than a moment) the read on another.
Times measure(int port, const std::string &bill, int runs) {
    Times t;
    for (int n = 0; n < runs; ++n) {
        std::atomic<bool> sent{false};
        double pdfMs = 0;
        std::thread pdf([&] {
            httplib::Client own("127.0.0.1", port);
            own.set_read_timeout(std::chrono::minutes(10));
            const auto start = std::chrono::steady_clock::now();
            sent = true;
            const auto r = own.Post(kShare, bill, kForm);
            pdfMs = msSince(start);
            if (!r || r->get_header_value("Content-Type") != "application/pdf") std::fprintf(stderr, "no PDF\n");
        });
        while (!sent) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        httplib::Client reader("127.0.0.1", port);
        reader.set_read_timeout(std::chrono::minutes(10));
        const auto start = std::chrono::steady_clock::now();
        const auto r = reader.Post(kDays, "branch_code=BR01", kForm);
        const double readMs = msSince(start);
        if (!r || r->status != 200) std::fprintf(stderr, "read failed\n");
        pdf.join();
        t.pdf.push_back(pdfMs);
        t.read.push_back(readMs);
    }
    return t;
}

}  // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<size_t> lengths;
    for (int i = 2; i < argc; ++i) lengths.push_back(std::strtoul(argv[i], nullptr, 10));
    if (lengths.empty()) lengths = {10'000, 100'000};

    char dir[] = "/tmp/standin-pdf-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    const std::string db = std::string(dir) + "/pdf.db";
    const StandinProgram started = startStandinProgram(db);
    const pid_t server = started.pid;
    const int port = started.port;
    if (port <= 0) return 2;

    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::minutes(10));
    std::printf("runs %d; load: ", runs);
    std::fflush(stdout);
    std::system("cat /proc/loadavg");
    const Times anchor = measure(port, billWithLine(client, "Saree", "Normal"), runs);
    std::printf("ROW short line (anchor): PDF %.1f ms, read meanwhile %.1f ms (slowest %.1f)\n", median(anchor.pdf),
                median(anchor.read), *std::max_element(anchor.read.begin(), anchor.read.end()));
    double previous = 0;
    size_t previousLength = 0;
    for (const size_t length : lengths) {
        const std::string bill = billWithLine(client, longText("Silk saree ", length), longText("Hand dyed ", length));
        const Times t = measure(port, bill, runs);
        const double pdf = median(t.pdf);
        std::printf("ROW %zu characters: PDF %.1f ms (%.1f over the anchor), read meanwhile %.1f ms (slowest %.1f)",
                    length, pdf, pdf - median(anchor.pdf), median(t.read), *std::max_element(t.read.begin(), t.read.end()));
        if (previousLength > 0)
            std::printf("; x%.1f the length: PDF x%.1f", double(length) / double(previousLength), pdf / previous);
        std::printf("\n");
        previous = pdf;
        previousLength = length;
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
