// The window's settings file (db/lt.ini): one table of key, type and default, read and written here.
// Text values are code page 932 byte strings; the window converts them at its edge.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kSettingsRelativePath = "db/lt.ini"; // beside the executable
inline constexpr const char* kSettingsSection = "Config";

// The items each search takes, as the window's spin box offers them.
inline constexpr int kMaxItemsDefault = 20;
inline constexpr int kMaxItemsLowest = 20;
inline constexpr int kMaxItemsHighest = 5000;

// Every input of the search form, in the order the keys are written. The member initialisers are the
// defaults of keys absent from the file (ImageDir's default is empty).
struct FormSettings
{
    std::string word;                 // Word: trimmed txtWord
    std::string priceMin;             // PriceMin: trimmed priceMinEdit
    std::string priceMax;             // PriceMax: trimmed priceMaxEdit
    std::string sellerId;             // SellerID: trimmed txtSeller
    std::string imageDir;             // ImageDir: trimmed txtDirPath
    int buy = 0;                      // Buy: cmbBuy position
    int price = 0;                    // Price: cmbPrice position
    int status = 0;                   // Status: cmbStatus position
    int seller = 0;                   // Seller: cmbSeller position
    int order = 0;                    // Order: cmbOrder position
    int category = 0;                 // Category: cmbCtgr position
    std::array<bool, 6> conditions{}; // Condition1..Condition6: chkCondition1..chkCondition6
    bool checkSeller = false;         // CheckSeller: chkSeller
    bool checkDetail = false;         // CheckDetail: chkDetail
    bool checkImage = false;          // CheckImage: chkImgSave
    std::string treeList;             // TreeList: "1"/"0" per tree node in index order
    int maxItems = kMaxItemsDefault;  // MaxItems: spnMaxItems, 20 to 5000 (any other value reads as 20)
    std::string treeCodes;            // TreeCodes: the checked nodes' category codes, each followed by ","
    std::string lastFolder;           // LastFolder: the folder of the last file chosen in the save dialog
    bool checkClosed = false;         // CheckClosed: chkClosed (a file that also sets CheckSeller: seller mode)

    bool operator==(const FormSettings&) const = default;
};

// The proxy of key Proxy in section Config: read, never written by the form (the form has no field
// for it, and writing the settings keeps what the file holds besides the form's keys). Empty when
// the file or the key is missing.
std::string ReadProxySetting(const std::string& path);

// The proxy the downloads use: the command line's wins over the variable LOTSCOPE_PROXY (given
// here as variable, null when unset), which wins over the settings file's. Empty: direct.
std::string ChooseProxy(const std::string& commandLine, const char* variable, const std::string& settingsFile);

// The keys of section Config in the order they are written.
std::vector<std::string_view> FormSettingsKeys();

// False when the file does not exist or cannot be read (settings is left untouched, the window keeps
// its designed defaults). Otherwise every field is set: from its key, or its default when the key is
// absent or (for numbers) not a number; MaxItems also when it is outside 20 to 5000.
bool ReadFormSettings(const std::string& path, FormSettings& settings);

// Writes every key; keys already in the file are replaced where they stand, the rest of the file is
// kept. Returns false without writing when the file's folder does not exist, and false when the file
// cannot be read or written. Never throws.
bool WriteFormSettings(const std::string& path, const FormSettings& settings);

// How a stored TreeList applies to a freshly built tree of nodeCount nodes.
struct TreeListPlan
{
    std::vector<bool> checked; // nodeCount entries: check this node
    bool partial = false;      // a node did not get "1": expand the parents of checked children
    bool allChecked = false;   // every node got "1" (and there is a node): check chkItem
    int selectNode = -1;       // the node to select; -1 when the tree is empty
};

// Node i is checked when character i of treeList is "1"; any other character, or a missing one, makes
// the restore partial. Characters beyond the tree are ignored. An empty treeList checks nothing and is
// not partial. The node to select is the first checked node of a partial restore, otherwise node 0.
TreeListPlan TreeListRestore(std::string_view treeList, int nodeCount);

// The TreeList text of the given check states: "1" or "0" per node.
std::string TreeListText(const std::vector<bool>& checked);

// The TreeCodes text: each code followed by ",".
std::string TreeCodesText(const std::vector<std::string>& checkedCodes);

// How a stored TreeCodes applies to a tree whose node i has the code nodeCodes[i] and the parent
// parents[i] (-1 for a top node): a node is checked when its code is listed, and the family rules
// hold (a checked parent checks its children; a parent is checked exactly when all its children
// are). Codes the tree lacks are ignored. nullopt when TreeCodes lists no code at all (absent,
// empty, or nothing but junk): then TreeList's positions apply. Partial, all checked and the node to
// select as TreeListRestore decides them.
std::optional<TreeListPlan> TreeCodesRestore(std::string_view treeCodes, const std::vector<std::string>& nodeCodes,
                                             const std::vector<int>& parents);
