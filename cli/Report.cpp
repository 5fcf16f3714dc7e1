/*
 * Reports the end of a command: Fail writes one prefixed line to standard error and hands back the
 * exit code, and ReportRunEnd turns a run's outcome into its message and exit code, one case per
 * RunEnd value.
 */
#include "cli/Report.h"
#include "cli/Signals.h"
#include "web/ProxyAddress.h"

#include <cstdio>

namespace cli {

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "lotscope-cli: %s\n", message.c_str());
    return code;
}

// The rowsPath line, when present, is printed before the outcome's own message; each outcome then
// maps to one exit code, and only a cancelled run takes its code from StoppedExitCode.
int ReportRunEnd(const engine::RunResult& result, const std::string& outputPath, const std::string& proxy)
{
    using engine::RunEnd;
    // A run that failed after writing rows leaves the older file alone and its rows beside it.
    if (!result.rowsPath.empty())
        std::fprintf(stderr, "lotscope-cli: %s was left as it was; the rows of this run are in %s\n",
                     outputPath.c_str(), result.rowsPath.c_str());
    switch (result.end) {
    case RunEnd::Done:
        return kExitCompleted;
    case RunEnd::NothingFound:
        // Finding nothing is reported without the lotscope-cli prefix and exits with 1.
        std::fprintf(stderr, "該当する商品情報は見つかりませんでした。\n");
        return kExitNothingFound;
    case RunEnd::Cancelled:
        return Fail(StoppedExitCode(), "cancelled; the rows collected so far are in " + outputPath);
    case RunEnd::SiteUnreachable:
        return Fail(
            kExitUnreachable,
            "サイトへのアクセスができませんでした。しばらく時間を置いてから再度実行してください。" +
                (result.message.empty() ? std::string() : " (" + result.message + ")") +
                (proxy.empty() ? std::string() : " (through the proxy " + web::MaskedProxyAddress(proxy) + ")"));
    case RunEnd::SiteError:
        return Fail(kExitUnreachable, "サイトがエラーを返しました（HTTP " + std::to_string(result.httpStatus) +
                                          "）。時間をおいて再度お試しください。" +
                                          (result.address.empty() ? std::string() : " (" + result.address + ")"));
    case RunEnd::OutputError:
        // The path the run itself reports is named when it gave one, else the output path asked
        // for.
        return Fail(kExitOutputFailed, "保存先のファイルを作成できませんでした。 (" +
                                           (result.path.empty() ? outputPath : result.path) +
                                           (result.message.empty() ? std::string() : ": " + result.message) + ")");
    case RunEnd::LayoutNotRecognised: {
        std::string text = "取得したページの形式を認識できませんでした。サイトの仕様が変更された可能性があります。";
        if (!result.address.empty())
            text += " (" + result.address + ")";
        if (!result.path.empty())
            text += " The page was kept as " + result.path + ".";
        return Fail(kExitLayoutNotRecognised, text);
    }
    case RunEnd::InternalError:
        return Fail(kExitInternalError, "internal error: " + result.message);
    }
    // Reached only for a RunEnd value outside the cases above.
    return Fail(kExitInternalError, "internal error: unknown run outcome");
}

} // namespace cli
