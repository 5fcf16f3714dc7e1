// The category database (db/lt_data.db): three tables of names and site codes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace category {

struct TreeRow
{
    std::string ct2Name; // code page 932
    std::string ct3Name; // code page 932; empty when the second-level category has no children
    std::string ct2Code;
    std::string ct3Code;

    bool operator==(const TreeRow&) const = default;
};

class CategoryStore
{
  public:
    CategoryStore();
    ~CategoryStore();
    CategoryStore(const CategoryStore&) = delete;
    CategoryStore& operator=(const CategoryStore&) = delete;
    CategoryStore(CategoryStore&&) noexcept;
    CategoryStore& operator=(CategoryStore&&) noexcept;

    // Opens an existing store and checks that its three tables are there. On failure returns false
    // and sets error (UTF-8, for the user).
    bool Open(const std::string& path, std::string& error);
    // Opens the file at path, creating an empty database when it does not exist; the tables are not
    // checked (follow with CreateTables).
    bool Create(const std::string& path, std::string& error);
    // Creates the three tables when they are missing (tests and the builder).
    bool CreateTables(std::string& error);
    bool IsOpen() const;

    // "SELECT CT1_Name FROM T01_Category1 ORDER BY ID": names in code page 932.
    bool TopCategoryNames(std::vector<std::string>& names, std::string& error);
    // The tree query for one top-level ID.
    bool TreeRows(int topCategoryId, std::vector<TreeRow>& rows, std::string& error);
    // "SELECT CT1_Code FROM T01_Category1 WHERE ID = n": the code, or "0" when there is no row.
    bool TopCategoryCode(int topCategoryId, std::string& code, std::string& error);

    // Every category's name (code page 932) by its site code, over the three tables; a code that
    // stands on two levels keeps the higher level's name. Rows without a code or a name are left out.
    bool CategoryNames(std::map<std::string, std::string>& names, std::string& error);

    // The builder's statements. Names and codes are code page 932 and are bound as parameters.
    bool Execute(const std::string& sql, std::string& error);
    // "SELECT CT1_Code FROM T01_Category1 ORDER BY ID".
    bool TopCategoryCodes(std::vector<std::string>& codes, std::string& error);
    bool InsertTopCategory(int id, const std::string& name, const std::string& code, std::string& error);
    bool InsertSecondCategory(int ct1Id, int ct2Id, const std::string& name, const std::string& code,
                              std::string& error);
    bool InsertThirdCategory(int ct1Id, int ct2Id, int ct3Id, const std::string& name, const std::string& code,
                             std::string& error);

    // Raw handle for the builder.
    sqlite3* Handle() const;

  private:
    struct Closer
    {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

} // namespace category
