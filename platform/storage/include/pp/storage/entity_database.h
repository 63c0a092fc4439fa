// An embedded entity database: typed tables, nested tables (rows owned by a row of another
// table), filtered and sorted queries, and a save to and load from one binary blob.
//
// Tables and fields are identified by fixed 128-bit ids; their names are for people and for
// the SQL layout. The live store is an in-memory SQLite database, mirrored by an in-memory
// row cache that every read and query uses; every write goes to both. The saved blob is the
// SQLite database image itself (sqlite3_serialize), so a saved file opens with `sqlite3`:
//   one SQL table per entity table, named after it, with "_id INTEGER PRIMARY KEY" and one
//   column per field (entity name and string: TEXT, long and relation: INTEGER holding the
//   related row's _id, float: REAL); nested fields have no column: the nested table's
//   relation column names the owner. Table "_entity_schema" maps the ids to the names used;
//   PRAGMA application_id is 0x50504442 ("PPDB"), user_version the layout version (1).
// Loading checks the image (integrity, application id, version, schema, value types, owners)
// and refuses anything else; a refused blob leaves the database unchanged.
//
// Single-threaded: one database belongs to the frame loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pp::storage {

struct EntityId {
  uint64_t hi = 0;
  uint64_t lo = 0;
  friend bool operator==(const EntityId&, const EntityId&) = default;
  /// 32 lower-case hex digits.
  std::string ToHex() const;
  static std::optional<EntityId> FromHex(std::string_view hex);
};

enum class FieldKind : uint8_t {
  Name,      // the entity's name (text)
  String,    // text
  Long,      // signed 64-bit integer
  Float,     // floating point (kept as double; float values round-trip exactly)
  Relation,  // a single row of `target`; for a nested table, its owner
  Nested,    // the rows of nested table `target` whose relation field `inverse` names this row
};

struct FieldSchema {
  EntityId id;
  std::string name;
  FieldKind kind = FieldKind::String;
  EntityId target{};   // Relation, Nested: the other table
  EntityId inverse{};  // Nested: the owner relation field in `target`
};

struct TableSchema {
  EntityId id;
  std::string name;
  bool nested = false;  // rows always belong to a row of another table
  std::vector<FieldSchema> fields;
};

/// A field value: unset, long (also relations: the row id), float, or text.
using EntityValue = std::variant<std::monostate, int64_t, double, std::string>;

class EntityTable;
class RowStore;

/// One cached row. Owned by its table; pointers stay valid until the database is loaded
/// again or destroyed.
class EntityRow {
 public:
  int64_t id() const { return id_; }
  const EntityTable& table() const { return *table_; }
  const EntityValue& Get(size_t field) const { return values_[field]; }
  /// Typed reads; an unset or differently typed value reads as 0 or "".
  int64_t GetLong(size_t field) const;
  double GetFloat(size_t field) const;
  const std::string& GetString(size_t field) const;
  /// The owning row of a nested row (null for top-level rows).
  EntityRow* owner() const { return owner_; }
  /// Rows of a nested field in creation order; null (not an empty list) when there are none.
  const std::vector<EntityRow*>* GetNested(size_t field) const {
    for (const auto& [f, rows] : nested_)
      if (f == field) return rows.empty() ? nullptr : &rows;
    return nullptr;
  }

 private:
  friend class EntityDatabase;
  friend class RowStore;
  EntityTable* table_ = nullptr;
  int64_t id_ = 0;
  EntityValue* values_ = nullptr;  // one per field of the table, owned by the table's RowStore
  EntityRow* owner_ = nullptr;
  std::vector<std::pair<size_t, std::vector<EntityRow*>>> nested_;  // (field, rows), made on first child
  std::vector<EntityRow*>& NestedList(size_t field);
};

/// Rows and their values in blocks, so that pointers to them stay put and a large table
/// costs few allocations.
class RowStore {
 public:
  EntityRow& New(EntityTable* table, size_t fields);

 private:
  struct Block {
    std::unique_ptr<EntityRow[]> rows;
    std::unique_ptr<EntityValue[]> values;
    size_t used = 0;
  };
  static constexpr size_t kBlockRows = 1024;
  std::vector<Block> blocks_;
};

class EntityTable {
 public:
  const TableSchema& schema() const { return schema_; }
  const std::string& name() const { return schema_.name; }
  std::optional<size_t> FieldIndex(EntityId id) const;
  std::optional<size_t> FieldIndex(std::string_view name) const;
  /// Every row in creation order.
  const std::vector<EntityRow*>& rows() const { return rows_; }
  size_t size() const { return rows_.size(); }

 private:
  friend class EntityDatabase;
  TableSchema schema_;
  size_t index_ = 0;
  std::optional<size_t> ownerField_;  // nested tables: the relation field naming the owner
  RowStore storage_;
  std::vector<EntityRow*> rows_;
};

struct FieldValue {
  size_t field;
  EntityValue value;
};

class EntityDatabase {
 public:
  /// Creates an empty database with these tables. Throws std::invalid_argument for an
  /// inconsistent schema and std::runtime_error when SQLite cannot start.
  explicit EntityDatabase(std::vector<TableSchema> schema);
  ~EntityDatabase();
  EntityDatabase(const EntityDatabase&) = delete;
  EntityDatabase& operator=(const EntityDatabase&) = delete;

  /// Table handles stay valid for the database's lifetime (also across Load).
  EntityTable* FindTable(std::string_view name) const;
  EntityTable* FindTable(EntityId id) const;

  /// A new top-level row with the given values (others unset). Null on failure (`error`).
  EntityRow* CreateRow(EntityTable& table, std::span<const FieldValue> values = {}, std::string* error = nullptr);
  /// A new row of the nested field's table, owned by `owner`, appended to its list.
  EntityRow* CreateNestedRow(EntityRow& owner, size_t nestedField, std::span<const FieldValue> values = {},
                             std::string* error = nullptr);
  /// Writes one field (not relations or nested fields; the value must match the kind).
  bool Set(EntityRow& row, size_t field, EntityValue value, std::string* error = nullptr);

  /// The rows of `table` that pass `filter` (all when it is empty), sorted by `sortField`
  /// ascending when given (ties keep creation order), else in creation order.
  std::vector<EntityRow*> Query(const EntityTable& table, const std::function<bool(const EntityRow&)>& filter = {},
                                std::optional<size_t> sortField = std::nullopt) const;

  /// Removes a row this run created, with its nested rows (to undo a record whose parts could
  /// not all be written). Pointers to the removed rows are invalid afterwards.
  bool DeleteRow(EntityRow& row, std::string* error = nullptr);

  /// A check of every row a Load reads, after its nested rows are linked: a text saying what
  /// is wrong refuses the whole blob. For limits of the values that the table layout cannot
  /// express.
  using RowCheck = std::function<std::optional<std::string>(const EntityTable&, const EntityRow&)>;
  void SetRowCheck(RowCheck check) { rowCheck_ = std::move(check); }

  /// The whole database as one blob (an SQLite database image).
  std::optional<std::vector<uint8_t>> Save(std::string* error = nullptr) const;
  /// Replaces every row with the blob's. On failure (`error` says why) nothing changes.
  /// Refused: a damaged image, another application's, an unknown layout, triggers, views,
  /// tables defined with constraints (CHECK, NOT NULL, UNIQUE, WITHOUT ROWID...) that could
  /// make a later write fail, values of the wrong type, text that is not UTF-8, nested rows
  /// without their owner, and rows the row check refuses.
  bool Load(std::span<const uint8_t> blob, std::string* error = nullptr);

  /// Increases with every successful Load (row pointers from before are gone then).
  uint64_t generation() const { return generation_; }

 private:
  struct Impl;
  struct LoadedTable;
  EntityRow* Insert(EntityTable& table, std::vector<EntityValue> values, EntityRow* owner, std::string* error);
  // The phases of Load, in order: open the image on a connection of its own, check it, map
  // the schema, read the rows, link nested rows, check the rows.
  static bool OpenImage(Impl& impl, std::span<const uint8_t> blob, std::string* error);
  bool MapImageSchema(Impl& impl, std::string* error) const;
  bool ReadImageRows(Impl& impl, std::vector<LoadedTable>& out, std::string* error) const;
  bool LinkImageRows(std::vector<LoadedTable>& loaded, std::string* error) const;
  bool CheckImageRows(const std::vector<LoadedTable>& loaded, std::string* error) const;
  std::unique_ptr<Impl> impl_;
  RowCheck rowCheck_;
  std::vector<std::unique_ptr<EntityTable>> tables_;
  uint64_t generation_ = 0;
};

}  // namespace pp::storage
