/*
 * Keeps the notifications as rows of one SQLite table. Each function opens the database for
 * itself, so nothing is held in memory between calls and processes meet only in the file. Setting
 * or clearing a notification tells the service once the change is made; TakeTimeNotification,
 * which the run of due times calls, tells nobody. The fields of a start time are stored beside the
 * file time worked out from them: the first give the time back as it was set, the second is what
 * due times are compared by.
 */
#include "UserNotifications.h"

#include "DeviceRoot.h"
#include "NotificationService.h"
#include "sqlite/SqliteFile.h"
#include "bytes/LittleEndian.h"
#include "text/CodePages.h"

#include <limits>
#include <sqlite3.h>

namespace fv {
namespace {

// AUTOINCREMENT never hands out a handle again, so a stale handle kept by a program never clears a newer
// notification.
constexpr const char* kNotificationSchema =
    "CREATE TABLE notifications("
    "  handle INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  type INTEGER NOT NULL, event INTEGER NOT NULL,"
    "  application TEXT NOT NULL, arguments TEXT NOT NULL,"
    "  start_fields BLOB NOT NULL, start_time INTEGER NOT NULL);";

bool OpenDatabase(SqliteFile& file) {
    return file.Open(DeviceRoot() / "notifications.db", kNotificationSchema) == SQLITE_OK;
}

// The eight fields of a SystemTime as 16 little-endian bytes, so that a time comes back as it was set.
std::string PackTime(const SystemTime& time) {
    // UnpackTime reads the fields back in this order, with the day of the week before the day. A
    // change here alone would misread the rows already stored. The year 2024 (0x07E8) becomes the
    // bytes E8 07.
    const std::uint16_t fields[] = {time.year, time.month, time.dayOfWeek, time.day,
                                    time.hour, time.minute, time.second, time.milliseconds};
    std::string bytes;
    for (std::uint16_t field : fields)
        AppendLittleEndian16(bytes, field);
    return bytes;
}

SystemTime UnpackTime(std::string_view bytes) {
    std::uint16_t fields[8] = {};
    // A field is read only when both its bytes are there, and the rest stay 0: a blob of 5 bytes
    // gives the year and the month and nothing more.
    for (std::size_t i = 0; i < 8 && 2 * i + 1 < bytes.size(); ++i)
        fields[i] = DecodeLittleEndian16(reinterpret_cast<const unsigned char*>(bytes.data() + 2 * i));
    return SystemTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
}

} // namespace

std::uint32_t SetUserNotification(const NotificationTrigger& trigger) {
    FileTime start = 0;
    // An event notification also keeps 0. Setting 0 again after a failed conversion makes the
    // stored value independent of what the conversion left in start.
    if (trigger.type == NotificationType::Time && !SystemTimeToFileTime(trigger.start, start))
        start = 0;
    std::int64_t handle = 0;
    {
        // The block ends the statement and then the database object before the service is told, so
        // that the service does not look while this call still has the file open.
        SqliteFile file;
        if (!OpenDatabase(file))
            return 0;
        SqliteStatement insert(file, "INSERT INTO notifications(type, event, application, arguments, start_fields,"
                                     " start_time) VALUES(?, ?, ?, ?, ?, ?)");
        if (insert.prepared() != SQLITE_OK)
            return 0;
        insert.BindInt(1, static_cast<std::int64_t>(trigger.type));
        insert.BindInt(2, trigger.event);
        insert.BindText(3, utf8Encode(trigger.application));
        insert.BindText(4, utf8Encode(trigger.arguments));
        insert.BindBlob(5, PackTime(trigger.start));
        insert.BindInt(6, static_cast<std::int64_t>(start));
        if (insert.Step() != SQLITE_DONE)
            return 0;
        // SQLite keeps the last row id per connection, so it has to be asked of the same one that
        // made the insert; inserts by other processes do not disturb it.
        handle = sqlite3_last_insert_rowid(file.handle());
        // Row ids have 64 bits and handles 32: the id 4294967296 would be cut to 0, the value for
        // failure. Such a row is deleted again, as its caller gets no handle to clear it with.
        if (handle <= 0 || handle > std::numeric_limits<std::uint32_t>::max()) {
            SqliteStatement remove(file, "DELETE FROM notifications WHERE handle = ?");
            remove.BindInt(1, handle);
            remove.Step();
            return 0;
        }
    }
    TellNotificationService();
    return static_cast<std::uint32_t>(handle);
}

bool ClearUserNotification(std::uint32_t handle) {
    bool removed = false;
    {
        SqliteFile file;
        if (!OpenDatabase(file))
            return false;
        SqliteStatement remove(file, "DELETE FROM notifications WHERE handle = ?");
        remove.BindInt(1, handle);
        // A DELETE that matches no row also ends with SQLITE_DONE, so only the change count shows
        // whether the handle existed.
        removed = remove.Step() == SQLITE_DONE && sqlite3_changes(file.handle()) == 1;
    }
    if (removed)
        TellNotificationService();
    return removed;
}

// No value means the database could not be read, while an empty list means it holds no
// notifications; callers such as the list command tell the two apart.
std::optional<std::vector<StoredNotification>> ListUserNotifications() {
    SqliteFile file;
    if (!OpenDatabase(file))
        return std::nullopt;
    SqliteStatement select(file, "SELECT handle, type, event, application, arguments, start_fields, start_time"
                                 " FROM notifications ORDER BY handle");
    if (select.prepared() != SQLITE_OK)
        return std::nullopt;
    std::vector<StoredNotification> notifications;
    int rc = SQLITE_OK;
    while ((rc = select.Step()) == SQLITE_ROW) {
        StoredNotification stored;
        stored.handle = static_cast<std::uint32_t>(select.ColumnInt(0));
        stored.trigger.type = static_cast<NotificationType>(select.ColumnInt(1));
        stored.trigger.event = static_cast<std::uint32_t>(select.ColumnInt(2));
        stored.trigger.application = utf8Decode(select.ColumnBlob(3));
        stored.trigger.arguments = utf8Decode(select.ColumnBlob(4));
        stored.trigger.start = UnpackTime(select.ColumnBlob(5));
        stored.startTime = static_cast<FileTime>(select.ColumnInt(6));
        notifications.push_back(std::move(stored));
    }
    // The loop also ends on an error. Rows read up to then are dropped, so a caller never takes
    // part of the list for the whole.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return notifications;
}

bool TakeTimeNotification(std::uint32_t handle) {
    SqliteFile file;
    if (!OpenDatabase(file))
        return false;
    // The type condition leaves an event notification in place even when its handle is passed
    // here.
    SqliteStatement remove(file, "DELETE FROM notifications WHERE handle = ? AND type = ?");
    remove.BindInt(1, handle);
    remove.BindInt(2, static_cast<std::int64_t>(NotificationType::Time));
    // SQLite lets one writer in at a time. When two processes take handle 3, the first counts one
    // change and gets true, the second counts none and gets false.
    return remove.Step() == SQLITE_DONE && sqlite3_changes(file.handle()) == 1;
}

} // namespace fv
