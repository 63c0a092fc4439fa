/*
 * Exercises EntityDatabase with a two-table schema in which a Parent row can own a list of Kid
 * rows. Schema and AddParent build the rows in memory, Save turns them into a byte image, and Load
 * on another instance reads that image back, so a round trip is judged by comparing two databases.
 * Mutate edits an image with plain SQL between those two steps, which is how foreign, inconsistent
 * and older layouts are made. Databases are local to each test, so nothing carries over from one
 * to the next.
 */
#include "pp/storage/entity_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace pp::storage {
namespace {

// Ids identify tables and fields across layouts, while names may change: the renamed-column test
// finds label by its id. The first number is shared by a table and its fields; the second is 1 for
// the table, and its fields follow from 2.
constexpr EntityId kParent{0x1111, 1}, kPName{0x1111, 2}, kPLabel{0x1111, 3}, kPCount{0x1111, 4},
    kPWeight{0x1111, 5}, kPKids{0x1111, 6};
constexpr EntityId kKid{0x2222, 1}, kKName{0x2222, 2}, kKParent{0x2222, 3}, kKSize{0x2222, 4};
// Positions in the field lists of Schema, used as indexes by Get, Set and Query. The order here
// must follow the lists there; a field inserted in one place only would make the tests address its
// neighbour.
enum ParentField : size_t { PName, PLabel, PCount, PWeight, PKids };
enum KidField : size_t { KName, KParent, KSize };

std::vector<TableSchema> Schema(bool withWeight = true) {
  // The tables refer to each other: kids names Kid and its kKParent field, and that field is a
  // relation back to kParent. Changing one side alone leaves a schema that does not match itself.
  TableSchema parent{kParent, "Parent", false,
                     {{kPName, "name", FieldKind::Name},
                      {kPLabel, "label", FieldKind::String},
                      {kPCount, "count", FieldKind::Long},
                      {kPWeight, "weight", FieldKind::Float},
                      {kPKids, "kids", FieldKind::Nested, kKid, kKParent}}};
  // Erasing weight moves kids from index 3+1 to 3, so PKids does not fit this layout. PName,
  // PLabel and PCount keep their positions, and the older-layout test sets only PLabel.
  if (!withWeight) parent.fields.erase(parent.fields.begin() + PWeight);
  TableSchema kid{kKid, "Kid", true,
                  {{kKName, "name", FieldKind::Name},
                   {kKParent, "Parent", FieldKind::Relation, kParent},
                   {kKSize, "size", FieldKind::Float}}};
  return {parent, kid};
}

// Creates the parent first because a nested row needs an existing owner. The name is left unset on
// purpose, and an empty kidSizes creates no nested row, which leaves the parent without a list.
EntityRow* AddParent(EntityDatabase& db, std::string label, int64_t count, double weight,
                     std::vector<double> kidSizes) {
  EntityTable& t = *db.FindTable("Parent");
  const FieldValue values[] = {{PLabel, label}, {PCount, count}, {PWeight, weight}};
  EntityRow* row = db.CreateRow(t, values);
  for (double s : kidSizes) {
    const FieldValue kv[] = {{KSize, s}};
    EXPECT_NE(db.CreateNestedRow(*row, PKids, kv), nullptr);
  }
  return row;
}

/// Opens a blob with plain SQLite, runs `sql` and returns the new image.
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& blob, const char* sql) {
  sqlite3* raw = nullptr;
  sqlite3_open(":memory:", &raw);
  // SQLite takes over this buffer: FREEONCLOSE releases it with SQLite's own allocator and
  // RESIZEABLE lets it grow when the SQL adds pages. Memory of the vector could not be handed over
  // like that.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(blob.size()));
  std::memcpy(copy, blob.data(), blob.size());
  sqlite3_deserialize(raw, "main", copy, static_cast<sqlite3_int64>(blob.size()),
                      static_cast<sqlite3_int64>(blob.size()),
                      SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  char* msg = nullptr;
  EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "") << " in " << sql;
  sqlite3_free(msg);
  sqlite3_int64 size = 0;
  // With flags 0 this is a separate allocation owned by the caller, so it is copied into the
  // vector and then freed with sqlite3_free.
  unsigned char* data = sqlite3_serialize(raw, "main", &size, 0);
  std::vector<uint8_t> out(data, data + size);
  sqlite3_free(data);
  sqlite3_close(raw);
  return out;
}

TEST(EntityDatabase, RowsNestedRowsQueriesAndWrites) {
  EntityDatabase db(Schema());
  EntityTable& parents = *db.FindTable("Parent");
  ASSERT_EQ(db.FindTable(kKid), db.FindTable("Kid"));
  EntityRow* a = AddParent(db, "b", 3, 0.5, {1.0, 2.0});
  EntityRow* b = AddParent(db, "a", 1, 0.25, {});
  EntityRow* c = AddParent(db, "c", 3, 0.75, {4.0});

  EXPECT_EQ(a->GetString(PName), "");  // never set
  EXPECT_EQ(a->GetString(PLabel), "b");
  EXPECT_EQ(b->GetNested(PKids), nullptr);  // no list at all, not an empty one
  ASSERT_NE(a->GetNested(PKids), nullptr);
  ASSERT_EQ(a->GetNested(PKids)->size(), 2u);
  EXPECT_EQ((*a->GetNested(PKids))[1]->GetFloat(KSize), 2.0);
  EXPECT_EQ((*a->GetNested(PKids))[0]->owner(), a);
  EXPECT_EQ((*a->GetNested(PKids))[0]->GetLong(KParent), a->id());
  EXPECT_EQ(db.FindTable("Kid")->size(), 3u);

  // Sorted by count, ties in creation order; filtered.
  auto sorted = db.Query(parents, {}, PCount);
  // The counts of a, b and c are 3, 1 and 3: b comes first, and a stays ahead of c because it was
  // created earlier.
  EXPECT_EQ(sorted, (std::vector<EntityRow*>{b, a, c}));
  auto byLabel = db.Query(parents, [](const EntityRow& r) { return r.GetLong(PCount) == 3; }, PLabel);
  EXPECT_EQ(byLabel, (std::vector<EntityRow*>{a, c}));

  std::string error;
  EXPECT_TRUE(db.Set(*b, PCount, int64_t{9}, &error)) << error;
  EXPECT_EQ(b->GetLong(PCount), 9);
  // The refused writes below must leave the stored value alone, which is why the count is read
  // once more at the end and still has to be 9.
  EXPECT_FALSE(db.Set(*b, PCount, std::string("nine"), &error));  // wrong kind
  EXPECT_FALSE(db.Set(*b, PKids, int64_t{1}, &error));             // nested fields are not values
  EXPECT_EQ(db.CreateRow(*db.FindTable("Kid")), nullptr);          // nested rows need an owner
  EXPECT_EQ(b->GetLong(PCount), 9);
}

TEST(EntityDatabase, SaveAndLoadRestoreEveryRowFieldAndOwnership) {
  EntityDatabase db(Schema());
  AddParent(db, "first", -7, 0.1f, {0.1f, 12.5});
  // 2^40 does not fit in 32 bits, so a count narrowed anywhere on the way to the image and back
  // would show up.
  AddParent(db, "second", int64_t{1} << 40, 3.5, {});
  AddParent(db, "third\"quoted'", 0, -2.0, {7.0, 8.0, 9.0});
  std::string error;
  const auto blob = db.Save(&error);
  ASSERT_TRUE(blob) << error;

  EntityDatabase copy(Schema());
  ASSERT_TRUE(copy.Load(*blob, &error)) << error;
  EXPECT_EQ(copy.generation(), 1u);
  const auto& a = db.FindTable("Parent")->rows();
  const auto& b = copy.FindTable("Parent")->rows();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->id(), b[i]->id());
    for (size_t f : {PName, PLabel, PCount, PWeight}) EXPECT_EQ(a[i]->Get(f), b[i]->Get(f)) << i << "/" << f;
    const auto* ka = a[i]->GetNested(PKids);
    const auto* kb = b[i]->GetNested(PKids);
    // A missing list must come back missing: the second parent has no kids, and an empty list in
    // its place would fail here.
    ASSERT_EQ(ka == nullptr, kb == nullptr);
    if (!ka) continue;
    ASSERT_EQ(ka->size(), kb->size());
    for (size_t k = 0; k < ka->size(); ++k) {
      EXPECT_EQ((*kb)[k]->owner(), b[i]);
      // Compared at float precision, whereas the parent weights above must match exactly; those
      // are all values a float can hold, 0.1f included.
      EXPECT_EQ(static_cast<float>((*kb)[k]->GetFloat(KSize)), static_cast<float>((*ka)[k]->GetFloat(KSize)));
    }
  }
  // Rows added after a load get fresh ids and are saved with the rest.
  EntityRow* added = AddParent(copy, "fourth", 4, 4.0, {1.0});
  // New ids must continue past the loaded ones, or a new row could collide with a restored one.
  EXPECT_GT(added->id(), a.back()->id());
  EntityDatabase third(Schema());
  ASSERT_TRUE(third.Load(*copy.Save(), &error)) << error;
  EXPECT_EQ(third.FindTable("Parent")->size(), 4u);
  // Kids from the three loaded parents plus the new one: 2 + 0 + 3 + 1 = 6.
  EXPECT_EQ(third.FindTable("Kid")->size(), 6u);

  // The image is a plain SQLite database with readable table and column names.
  const auto counted = Mutate(*blob, "CREATE TABLE probe AS SELECT count(*) AS n FROM \"Kid\" WHERE size > 5");
  EXPECT_TRUE(third.Load(counted, &error)) << error;  // an extra plain table is tolerated
}

TEST(EntityDatabase, RowChecksRefuseALoadAndDeleteRowUndoesACreate) {
  EntityDatabase source(Schema());
  AddParent(source, "x", -5, 1.0, {1.0});
  const auto blob = *source.Save();
  EntityDatabase db(Schema());
  // Only db has this check. The source has none, so it can produce an image with count -5 for db
  // to refuse.
  db.SetRowCheck([](const EntityTable& t, const EntityRow& r) -> std::optional<std::string> {
    if (t.name() == "Parent" && r.GetLong(PCount) < 0) return "negative count";
    return std::nullopt;
  });
  std::string error;
  EXPECT_FALSE(db.Load(blob, &error));
  EXPECT_NE(error.find("negative count"), std::string::npos) << error;
  // The byte 0xff cannot occur in UTF-8, so the label is refused. The row y itself stays and is
  // the one parent counted below.
  EXPECT_FALSE(db.Set(*AddParent(db, "y", 1, 1.0, {}), PLabel, std::string("\xff"), &error));  // never stored
  EntityRow* row = AddParent(db, "z", 2, 2.0, {1.0, 2.0});
  // Deleting z has to take its two kids along, leaving y alone in Parent and nothing in Kid.
  ASSERT_TRUE(db.DeleteRow(*row, &error)) << error;
  EXPECT_EQ(db.FindTable("Parent")->size(), 1u);
  EXPECT_EQ(db.FindTable("Kid")->size(), 0u);
  // Reading a fresh image back shows that the deletion reached the stored data and not just the
  // rows in memory.
  EntityDatabase reread(Schema());
  ASSERT_TRUE(reread.Load(*db.Save(), &error)) << error;
  EXPECT_EQ(reread.FindTable("Parent")->size(), 1u);
  EXPECT_EQ(reread.FindTable("Kid")->size(), 0u);
}

TEST(EntityDatabase, RefusedBlobsLeaveTheDatabaseUnchanged) {
  EntityDatabase source(Schema());
  AddParent(source, "x", 1, 1.0, {1.0});
  const auto good = *source.Save();

  std::vector<uint8_t> garbage(4096);
  // A fixed pattern (7, 138, 13, ...) instead of random bytes, so that a failure repeats.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  std::vector<uint8_t> header = good;
  // The SQLite file header takes the first 100 bytes and is kept, so the image still looks like a
  // database and the damage lies behind it. The image must be at least 4096 bytes long for this
  // write.
  std::memset(header.data() + 100, 0xff, 4096 - 100);  // first page (schema) overwritten

  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
  };
  // The first four images are broken as bytes. Those made by Mutate are still readable SQLite
  // databases, so refusing them depends on examining their layout and rows.
  const Case cases[] = {
      {"empty", {}},
      {"garbage", garbage},
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"damaged schema page", header},
      {"other application", Mutate(good, "PRAGMA application_id=0")},
      {"newer layout", Mutate(good, "PRAGMA user_version=2")},
      {"trigger", Mutate(good, "CREATE TRIGGER t AFTER INSERT ON \"Parent\" BEGIN DELETE FROM \"Kid\"; END")},
      {"view", Mutate(good, "CREATE VIEW v AS SELECT 1")},
      {"wrong type", Mutate(good, "UPDATE \"Parent\" SET count='many'")},
      {"orphan", Mutate(good, "UPDATE \"Kid\" SET \"Parent\"=999")},
      {"missing table", Mutate(good, "DROP TABLE \"Kid\"")},
      // Constraints that would make every later write fail, or a write report success and
      // store nothing.
      {"CHECK", Mutate(good, "ALTER TABLE \"Kid\" ADD COLUMN x INTEGER CHECK (x IS NULL OR x > 0)")},
      {"NOT NULL", Mutate(good, "ALTER TABLE \"Kid\" ADD COLUMN y INTEGER NOT NULL DEFAULT 1")},
      {"WITHOUT ROWID", Mutate(good, "ALTER TABLE \"Parent\" RENAME TO p0; CREATE TABLE \"Parent\"(_id INTEGER "
                                     "PRIMARY KEY, \"name\" TEXT, \"label\" TEXT, \"count\" INTEGER, \"weight\" "
                                     "REAL) WITHOUT ROWID; INSERT INTO \"Parent\" SELECT * FROM p0; DROP TABLE p0")},
      {"text that is not UTF-8", Mutate(good, "UPDATE \"Parent\" SET label=CAST(X'C328FF' AS TEXT)")},
  };
  // Differs from the good image in its label and in having two kids instead of one, so a partly
  // applied load would be noticed.
  EntityDatabase db(Schema());
  AddParent(db, "kept", 5, 5.0, {5.0, 5.0});
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(db.Load(c.blob, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(db.generation(), 0u) << c.what;
    // Must stop the test on failure, because the next line reads row 0.
    ASSERT_EQ(db.FindTable("Parent")->size(), 1u) << c.what;
    EXPECT_EQ(db.FindTable("Parent")->rows()[0]->GetString(PLabel), "kept");
    EXPECT_EQ(db.FindTable("Kid")->size(), 2u) << c.what;
  }
  // Still usable after all of that.
  EXPECT_NE(AddParent(db, "more", 1, 1.0, {}), nullptr);
  std::string error;
  EXPECT_TRUE(db.Load(good, &error)) << error;
  // The database held "kept" and "more" before this load; one row afterwards shows that loading
  // replaces the rows and does not add to them.
  EXPECT_EQ(db.FindTable("Parent")->size(), 1u);
}

TEST(EntityDatabase, OlderLayoutGainsMissingFieldsAndRenamedColumnsFollowTheIds) {
  EntityDatabase old(Schema(/*withWeight=*/false));
  EntityTable& t = *old.FindTable("Parent");
  const FieldValue v[] = {{PLabel, std::string("old")}};
  old.CreateRow(t, v);
  // A file whose column was renamed is still read by id.
  const auto blob = Mutate(*old.Save(), "ALTER TABLE \"Parent\" RENAME COLUMN label TO caption; "
                                        "UPDATE _entity_schema SET name='caption' WHERE name='label'");
  // This schema has weight, which the image lacks, and calls the column label, which the image now
  // calls caption.
  EntityDatabase db(Schema());
  std::string error;
  ASSERT_TRUE(db.Load(blob, &error)) << error;
  EntityRow* row = db.FindTable("Parent")->rows()[0];
  EXPECT_EQ(row->GetString(PLabel), "old");
  // A field absent from the image reads as unset, which stays distinguishable from a stored 0.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(row->Get(PWeight)));
  ASSERT_TRUE(db.Set(*row, PWeight, 2.5, &error)) << error;
  EntityDatabase again(Schema());
  ASSERT_TRUE(again.Load(*db.Save(), &error)) << error;
  // The value can only survive this second round trip if the saved image has gained a place for
  // weight.
  EXPECT_EQ(again.FindTable("Parent")->rows()[0]->GetFloat(PWeight), 2.5);
}

TEST(EntityDatabase, InconsistentSchemasAreRejected) {
  auto noOwner = Schema();
  noOwner[0].fields.pop_back();  // Kid is nested but nobody owns it
  EXPECT_THROW(EntityDatabase{noOwner}, std::invalid_argument);
  auto repeated = Schema();
  // The duplicate is the id of a field in the other table, so ids must be unique across the whole
  // schema and not just within one table.
  repeated[1].fields[2].id = kPLabel;
  EXPECT_THROW(EntityDatabase{repeated}, std::invalid_argument);
  auto reserved = Schema();
  // The images already use _id as the primary key column, so a field of that name would clash with
  // it.
  reserved[1].fields[2].name = "_id";
  EXPECT_THROW(EntityDatabase{reserved}, std::invalid_argument);
  EXPECT_EQ(EntityId::FromHex(kKSize.ToHex()), kKSize);
  EXPECT_EQ(EntityId::FromHex("xyz"), std::nullopt);
}

}  // namespace
}  // namespace pp::storage
