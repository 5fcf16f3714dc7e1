// The settings table of the window and its reading and writing through IniFile.
#include "settings/FormSettings.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "settings/IniFile.h"

namespace {

using FieldRef = std::variant<std::string*, int*, bool*>;

struct SettingsKey
{
    const char* key;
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
};

template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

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
    if (file.Load(path) != IniFile::LoadResult::Loaded)
        return {};
    std::string proxy = file.ReadString(kSettingsSection, "Proxy", "");
    const size_t first = proxy.find_first_not_of(" \t");
    const size_t last = proxy.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : proxy.substr(first, last - first + 1);
}

std::string ChooseProxy(const std::string& commandLine, const char* variable, const std::string& settingsFile)
{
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

    FormSettings defaults;
    FormSettings read;
    for (const auto& entry : kSettingsKeys) {
        const FieldRef target = entry.field(read);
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
    settings = std::move(read);
    return true;
}

bool WriteFormSettings(const std::string& path, const FormSettings& settings)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return false;

    IniFile file;
    if (file.Load(path) == IniFile::LoadResult::Failed)
        return false;

    FormSettings source = settings; // the table hands out non-const pointers
    for (const auto& entry : kSettingsKeys) {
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
    const size_t count = nodeCount > 0 ? static_cast<size_t>(nodeCount) : 0;
    plan.checked.assign(count, false);
    if (count == 0)
        return plan;
    plan.selectNode = 0;
    if (treeList.empty())
        return plan;

    for (size_t i = 0; i < count; ++i) {
        if (i < treeList.size() && treeList[i] == '1')
            plan.checked[i] = true;
        else
            plan.partial = true;
    }
    plan.allChecked = !plan.partial;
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
    for (const bool isChecked : checked)
        text.push_back(isChecked ? '1' : '0');
    return text;
}
