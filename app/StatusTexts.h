// The short texts the window shows under the form and under the tree: how a run ended, and how many
// categories are ticked when more are ticked than a run searches. Plain C++, UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "app/RunOutcome.h"
#include "category/CategoryChildren.h"
#include "engine/run/RunResult.h"

// The status line after a run: "完了: 20件を保存しました", "中断しました: 13件を保存しました",
// "該当なし", or the error's short form; empty for a run ended by closing the window (the
// application ends). result gives the rows the run wrote, the site's answer of a site error and
// whether a page was too large.
std::string RunEndStatusText(RunOutcome outcome, const engine::RunResult& result);

// The label under the tree: "選択: 7（検索するのは最初の5つ）" while more than maxSearches
// categories are ticked; empty otherwise.
std::string TickCountText(int ticked, std::size_t maxSearches);

// The status line while a category's children are read: "カテゴリ情報を取得中です…".
std::string ChildrenLoadingStatusText();

// The status line when a category's children could not be read (the tree stays as it was); empty
// for a read that was stopped.
std::string ChildrenFailureStatusText(category::ChildrenStatus status, long httpStatus);

// The status line when the store refused the children read.
std::string ChildrenStoreFailureText();
