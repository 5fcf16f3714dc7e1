// The settings table of the window and its reading and writing through IniFile.
#include "settings/FormSettings.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <variant>

#include "settings/IniFile.h"

namespace {

using FieldRef = std::variant<std::string*, int*, bool*>;

// One table entry: the key written to the file and a function that returns a pointer to the
// matching member of whichever FormSettings it is given, wrapped in FieldRef so the reader and
// writer choose the conversion by the member's type.
struct SettingsKey
{
    const char* key;
    // Called on a fresh read target, on a defaults object and on a copy to be written; each
    // pointer is valid only while that object lives.
    FieldRef (*field)(FormSettings&);
};

// Key, type (the member's) and default (the member's initialiser), in the order they are written.
constexpr SettingsKey kSettingsKeys[] = {
    {"Word", [](FormSettings& s) -> FieldRef { return &s.word; }},
    {"PriceMin", [](FormSettings& s) -> FieldRef { return &s.priceMin; }},
    {"PriceMax", [](FormSettings& s) -> FieldRef { return &s.priceMax; }},
    {"SellerID", [](FormSettings& s) -> FieldRef { return &s.sellerId; }},
    {"ImageDir", [](FormSettings& s) -> FieldRef { return &s.imageDir; }},
    {"Buy", [](FormSettings& s) -> FieldRef { return &s.buy; }},
    {"Price", [](FormSettings& s) -> FieldRef { return &s.price; }},
    {"Status", [](FormSettings& s) -> FieldRef { return &s.status; }},
    {"Seller", [](FormSettings& s) -> FieldRef { return &s.seller; }},
    {"Order", [](FormSettings& s) -> FieldRef { return &s.order; }},
    {"Category", [](FormSettings& s) -> FieldRef { return &s.category; }},
    {"Condition1", [](FormSettings& s) -> FieldRef { return &s.conditions[0]; }},
    {"Condition2", [](FormSettings& s) -> FieldRef { return &s.conditions[1]; }},
    {"Condition3", [](FormSettings& s) -> FieldRef { return &s.conditions[2]; }},
    {"Condition4", [](FormSettings& s) -> FieldRef { return &s.conditions[3]; }},
    {"Condition5", [](FormSettings& s) -> FieldRef { return &s.conditions[4]; }},
    {"Condition6", [](FormSettings& s) -> FieldRef { return &s.conditions[5]; }},
    {"CheckSeller", [](FormSettings& s) -> FieldRef { return &s.checkSeller; }},
    {"CheckDetail", [](FormSettings& s) -> FieldRef { return &s.checkDetail; }},
    {"CheckImage", [](FormSettings& s) -> FieldRef { return &s.checkImage; }},
    {"TreeList", [](FormSettings& s) -> FieldRef { return &s.treeList; }},
    {"MaxItems", [](FormSettings& s) -> FieldRef { return &s.maxItems; }},
    {"TreeCodes", [](FormSettings& s) -> FieldRef { return &s.treeCodes; }},
    {"LastFolder", [](FormSettings& s) -> FieldRef { return &s.lastFolder; }},
    {"CheckClosed", [](FormSettings& s) -> FieldRef { return &s.checkClosed; }},
};

// Merges the three lambdas into one visitor, so std::visit calls the one that matches the pointer
// type held by FieldRef.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Deduction guide, so Overloaded{...} can be written without spelling out the lambda types.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

// The views point at the table's string literals, so they stay valid for the whole program.
std::vector<std::string_view> FormSettingsKeys()
{
    std::vector<std::string_view> keys;
    for (const auto& entry : kSettingsKeys)
        keys.emplace_back(entry.key);
    return keys;
}

std::string ReadProxySetting(const std::string& path)
{
    IniFile file;
    // A missing file and a failed load both give an empty proxy.
    if (file.Load(path) != IniFile::LoadResult::Loaded)
        return {};
    std::string proxy = file.ReadString(kSettingsSection, "Proxy", "");
    // Only spaces and tabs are trimmed, e.g. "  host:8080\t" gives "host:8080"; a value of nothing
    // but blanks gives an empty string.
    const size_t first = proxy.find_first_not_of(" \t");
    const size_t last = proxy.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : proxy.substr(first, last - first + 1);
}

std::string ChooseProxy(const std::string& commandLine, const char* variable, const std::string& settingsFile)
{
    // An empty command line or an empty variable counts as unset, so both fall through to the next
    // source.
    if (!commandLine.empty())
        return commandLine;
    if (variable != nullptr && *variable != '\0')
        return variable;
    return settingsFile;
}

bool ReadFormSettings(const std::string& path, FormSettings& settings)
{
    IniFile file;
    if (file.Load(path) != IniFile::LoadResult::Loaded)
        return false;

    // Defaults come from a freshly constructed object, not from the caller's settings, so an
    // absent key always gets the member initialiser.
    FormSettings defaults;
    FormSettings read;
    for (const auto& entry : kSettingsKeys) {
        const FieldRef target = entry.field(read);
        // Both calls use the same table entry, so fallback holds the same alternative as target
        // and the std::get calls below match.
        const FieldRef fallback = entry.field(defaults);
        std::visit(
            Overloaded{
                [&](std::string* value) {
                    *value = file.ReadString(kSettingsSection, entry.key, *std::get<std::string*>(fallback));
                },
                [&](int* value) { *value = file.ReadInteger(kSettingsSection, entry.key, *std::get<int*>(fallback)); },
                [&](bool* value) { *value = file.ReadBool(kSettingsSection, entry.key, *std::get<bool*>(fallback)); },
            },
            target);
    }
    // Example: MaxItems=10 or MaxItems=6000 both read as 20; 5000 is kept.
    if (read.maxItems < kMaxItemsLowest || read.maxItems > kMaxItemsHighest)
        read.maxItems = kMaxItemsDefault;
    // The caller's object is assigned only here, once every field has been read.
    settings = std::move(read);
    return true;
}

bool WriteFormSettings(const std::string& path, const FormSettings& settings)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The error_code form does not throw; a folder whose status cannot be read counts as missing.
    // An empty folder means a bare file name, which is taken as the current directory.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return false;

    IniFile file;
    // Missing is accepted: the line list starts empty and Save creates the file.
    if (file.Load(path) == IniFile::LoadResult::Failed)
        return false;

    FormSettings source = settings; // the table hands out non-const pointers
    for (const auto& entry : kSettingsKeys) {
        // Keys go in table order, and IniFile::WriteString replaces each existing key in place, so
        // other keys and comments in the file survive.
        std::visit(Overloaded{
                       [&](std::string* value) { file.WriteString(kSettingsSection, entry.key, *value); },
                       [&](int* value) { file.WriteInteger(kSettingsSection, entry.key, *value); },
                       [&](bool* value) { file.WriteBool(kSettingsSection, entry.key, *value); },
                   },
                   entry.field(source));
    }
    return file.Save(path);
}

TreeListPlan TreeListRestore(std::string_view treeList, int nodeCount)
{
    TreeListPlan plan;
    // A negative nodeCount is treated as 0, which returns an empty plan with selectNode -1.
    const size_t count = nodeCount > 0 ? static_cast<size_t>(nodeCount) : 0;
    plan.checked.assign(count, false);
    if (count == 0)
        return plan;
    plan.selectNode = 0;
    // An empty text checks nothing and leaves partial and allChecked false, with node 0 selected.
    if (treeList.empty())
        return plan;

    // Example: "011" with 4 nodes gives checked {0,1,1,0}. It is partial because node 0 is '0' and
    // node 3 has no character, and node 1 is selected.
    for (size_t i = 0; i < count; ++i) {
        if (i < treeList.size() && treeList[i] == '1')
            plan.checked[i] = true;
        else
            plan.partial = true;
    }
    plan.allChecked = !plan.partial;
    // When the restore is partial but no node is checked, selectNode stays 0.
    if (plan.partial) {
        for (size_t i = 0; i < count; ++i) {
            if (plan.checked[i]) {
                plan.selectNode = static_cast<int>(i);
                break;
            }
        }
    }
    return plan;
}

std::string TreeListText(const std::vector<bool>& checked)
{
    std::string text;
    text.reserve(checked.size());
    // The inverse of TreeListRestore's reading: node i becomes character i.
    for (const bool isChecked : checked)
        text.push_back(isChecked ? '1' : '0');
    return text;
}

std::string TreeCodesText(const std::vector<std::string>& checkedCodes)
{
    std::string text;
    // Each code gets a trailing comma, e.g. {"1","25"} gives "1,25," and an empty list gives "".
    // CodesOf drops the empty piece after the last comma.
    for (const std::string& code : checkedCodes)
        text += code + ",";
    return text;
}

namespace {

// The codes of a TreeCodes text: pieces between commas, blanks removed; a piece that is not a
// category code (digits only) is junk and left out.
std::set<std::string> CodesOf(std::string_view text)
{
    std::set<std::string> codes;
    size_t from = 0;
    // The condition uses "<=" so the piece after the last comma, or a text without any comma, is
    // still read. After the final piece, from becomes size + 1 and the loop ends.
    while (from <= text.size()) {
        size_t comma = text.find(',', from);
        if (comma == std::string_view::npos)
            comma = text.size();
        std::string_view piece = text.substr(from, comma - from);
        // Strips every byte up to and including space, so control characters go too, unlike the
        // blank trim used elsewhere.
        while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= ' ')
            piece.remove_prefix(1);
        while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= ' ')
            piece.remove_suffix(1);
        // Only pieces of 1 to 20 digits count. Example: " 12, ab,,3 ," gives {"12","3"}.
        if (!piece.empty() && piece.size() <= 20 && piece.find_first_not_of("0123456789") == std::string_view::npos)
            codes.emplace(piece);
        from = comma + 1;
    }
    return codes;
}

} // namespace

std::optional<TreeListPlan> TreeCodesRestore(std::string_view treeCodes, const std::vector<std::string>& nodeCodes,
                                             const std::vector<int>& parents)
{
    const std::set<std::string> codes = CodesOf(treeCodes);
    // Returns nullopt, so the caller can fall back to TreeList.
    if (codes.empty())
        return std::nullopt;
    const size_t count = nodeCodes.size();
    TreeListPlan plan;
    plan.checked.assign(count, false);
    // A parent that is missing, negative, out of range or the node itself is treated as -1, so
    // that node counts as a top node.
    auto parentOf = [&](size_t i) -> int {
        const int parent = i < parents.size() ? parents[i] : -1;
        return parent >= 0 && static_cast<size_t>(parent) < count && static_cast<size_t>(parent) != i ? parent : -1;
    };
    for (size_t i = 0; i < count; ++i)
        plan.checked[i] = codes.count(nodeCodes[i]) > 0;
    // A checked parent stands for all its children, also those the tree gained since.
    for (size_t i = 0; i < count; ++i) {
        const int parent = parentOf(i);
        if (parent >= 0 && plan.checked[static_cast<size_t>(parent)])
            plan.checked[i] = true;
    }
    // A parent whose children are all checked is checked too.
    std::vector<int> children(count, 0);
    // These counts are taken once, before the loop below, so a parent that gets checked in that
    // loop does not count as a checked child of its own parent.
    std::vector<int> checkedChildren(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const int parent = parentOf(i);
        if (parent < 0)
            continue;
        ++children[static_cast<size_t>(parent)];
        if (plan.checked[i])
            ++checkedChildren[static_cast<size_t>(parent)];
    }
    // A node with children is set from its children alone. Example: codes {"5"}, nodeCodes
    // {"1","5","6"}, parents {-1,0,0} gives {0,1,0}: node 0 has 1 of 2 children checked, the plan
    // is partial, and node 1 is selected.
    for (size_t i = 0; i < count; ++i) {
        if (children[i] > 0)
            plan.checked[i] = checkedChildren[i] == children[i];
    }
    // An empty tree with listed codes returns an empty plan that is not partial, with selectNode
    // -1.
    if (count == 0)
        return plan;
    plan.partial = std::find(plan.checked.begin(), plan.checked.end(), false) != plan.checked.end();
    plan.allChecked = !plan.partial;
    plan.selectNode = 0;
    if (plan.partial) {
        const auto first = std::find(plan.checked.begin(), plan.checked.end(), true);
        if (first != plan.checked.end())
            plan.selectNode = static_cast<int>(first - plan.checked.begin());
    }
    return plan;
}
