/*
 * Pins down what the exception family tells its callers: the text chosen for a code, the
 * description and code taken from a server's answer, and the type that survives a trip through a
 * QFuture. Most tests are tables of an input and the expected text, with rows for unknown codes
 * that must end in a fallback. The last test provokes real SQLite errors and checks how
 * DBException sorts them into row refusals and store refusals.
 */
#include "exceptions/appexception.h"
#include "exceptions/dbexception.h"
#include "exceptions/networkexception.h"
#include "exceptions/textexception.h"
#include "exceptions/vlapiexception.h"
#include "exceptions/vlexception.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent>

#include <memory>

TEST(Exceptions, NetworkExceptionTextsByError)
{
    struct Case {
        int error;
        const char* text;
    };
    // The loop builds these with subcode 1, which is why the text for 302 ends in "(1)". Codes 7
    // and 8 share a text. The last three rows are codes without a text of their own, such as 99
    // between two known groups, and get the general network text. Texts are compared exactly,
    // spelling and punctuation included.
    const QList<Case> cases = {
        {1, "Cервер отказал в подключении"},
        {2, "Cервер преждевременно разорвал соединение"},
        {3, "Имя хоста не найдено"},
        {4, "Время ожидания подключения к серверу истекло"},
        {5, "Запрос был отменен"},
        {6, "Не удалось установить связь по протоколу SSL/TLS"},
        {7, "Соединение было прервано из-за отключения от сети"},
        {8, "Соединение было прервано из-за отключения от сети"},
        {9, "Запрос в настоящее время запрещен из-за политики платформы"},
        {10, "Слишком много перенаправлений"},
        {11, "При отслеживании перенаправлений API сетевого доступа обнаружил перенаправление с зашифрованного "
             "протокола (https) на незашифрованный (http)"},
        {101, "В подключении к прокси-серверу было отказано"},
        {102, "Прокси-сервер преждевременно разорвал соединение"},
        {103, "Имя прокси-сервера не было найдено"},
        {104, "Время ожидания подключения к прокси-серверу истекло,"},
        {105, "Прокси-сервер требует аутентификации для выполнения запроса"},
        {199, "Неизвестная ошибка прокси"},
        {201, "Требуется авторизация"},
        {202, "Запрошенная операция с удаленным контентом запрещена"},
        {203, "Контент не был найден на сервере"},
        {204, "Требуется аутентификация"},
        {205, "Запрос не удалось отправить повторно"},
        {206, "Запрос не удалось выполнить из-за конфликта с текущим состоянием ресурса."},
        {207, "запрошенный ресурс больше не доступен на сервере"},
        {299, "Неизвестная ошибка запроса"},
        {301, "Неизвестный протокол"},
        {302, "Операция невалидна на уровне протокола (1)"},
        {399, "Ошибка протокола"},
        {401, "Внутрення ошибка сервера"},
        {402, "Сервер не поддерживает функциональность, необходимую для выполнения запроса."},
        {403, "В данный момент сервер не может обработать запрос."},
        {499, "Неизвестная ошибка сервера"},
        {5001, "Неизвестный тип данных от сервера"},
        {5002, "Неудалось разобрать ответ от сервера"},
        {0, "Неизвестная ошибка сети"},
        {99, "Неизвестная ошибка сети"},
        {-1, "Неизвестная ошибка сети"},
    };
    for (const Case& c : cases) {
        const NetworkException e(c.error, 1, QJsonObject());
        EXPECT_EQ(e.message(), QString::fromUtf8(c.text)) << c.error;
        EXPECT_TRUE(e.description().isEmpty());
    }
    // The first letter of rows 1 and 2 is a Latin C.
    EXPECT_EQ(NetworkException(1, 1, {}).message().at(0), QLatin1Char('C'));
    // The Qt enumeration form and the subcode of 302.
    const NetworkException protocol(QNetworkReply::ProtocolInvalidOperationError, 42, QJsonObject{{"x", 1}});
    // The subcode goes into the text: 42 gives "(42)" here, where the table's subcode 1 gave
    // "(1)". The enumeration value must end up as the same number, 302, as the plain integer form.
    EXPECT_EQ(protocol.message(), QStringLiteral("Операция невалидна на уровне протокола (42)"));
    EXPECT_EQ(protocol.error(), 302);
    EXPECT_EQ(protocol.body(), QJsonObject({{"x", 1}}));
}

TEST(Exceptions, VlapiExceptionReadsItsErrorBody)
{
    // The text for network error 1, which the cases are constructed with. It is the fallback when
    // the body's code has no text of its own, and like row 1 of the network table it has to start
    // with a Latin C to match.
    const QString refused = QStringLiteral("Cервер отказал в подключении");
    struct Case {
        const char* body;
        int code;
        QString message;
        QString description;
    };
    // A code counts when it is a whole number in range: 1003.0 reads as 1003, while "1003", 1003.5
    // and 1e12, too large for a 32-bit int, give 0. An explicit null gives 500, unlike a missing
    // code, which gives 0. 404 is kept as the code but has no text, so the network text stays. A
    // message that is not a string, such as 5 or null, leaves the description empty.
    const QList<Case> cases = {
        {R"({"code":1001})", 1001, "Требуется uuid", ""},
        {R"({"code":1002})", 1002, "Запрос на регистрацию уже отправлен", ""},
        {R"({"code":1003,"message":"already"})", 1003, "Терминал с таким uuid уже зарегистрирован в системе", "already"},
        {R"({"code":1004})", 1004, "X-App требуется в заголовке", ""},
        {R"({"code":1005})", 1005, "X-Version-Name требуется в заголовке", ""},
        {R"({"code":1006})", 1006, "X-Version-Code требуется в заголовке", ""},
        {R"({"code":1007})", 1007, "Версия программы устарела, обновите программу", ""},
        {R"({"code":1008})", 1008, "Терминал с таким uuid уже зарегистрирован в системе", ""},
        {R"({"code":1003.0})", 1003, "Терминал с таким uuid уже зарегистрирован в системе", ""},
        {R"({"code":"1003"})", 0, refused, ""},
        {R"({"code":1003.5})", 0, refused, ""},
        {R"({"code":null})", 500, refused, ""},
        {R"({})", 0, refused, ""},
        {R"({"code":404,"message":5})", 404, refused, ""},
        {R"({"message":null})", 0, refused, ""},
        {R"({"code":1e12})", 0, refused, ""},
    };
    for (const Case& c : cases) {
        const VLAPIException e(QNetworkReply::ConnectionRefusedError, QJsonDocument::fromJson(c.body).object());
        EXPECT_EQ(e.code(), c.code) << c.body;
        EXPECT_EQ(e.message(), c.message) << c.body;
        EXPECT_EQ(e.description(), c.description) << c.body;
        // The network side is the same in each case: ConnectionRefusedError is 1, the subcode is
        // 1, and the parsed body shows up only through code, message and description, not through
        // body().
        EXPECT_EQ(e.error(), 1);
        EXPECT_EQ(e.subCode(), 1);
        EXPECT_TRUE(e.body().isEmpty());
    }
}

TEST(Exceptions, VlExceptionTextsByCode)
{
    struct Case {
        int code;
        const char* text;
    };
    // Codes 5 and -1 lie outside the known range and get the same text as code 2.
    for (const Case& c : QList<Case>{{0, "Не удалось найти строку"},
                                     {1, "Смена открыта больше чем 24 часа"},
                                     {2, "Неизвестная бизнес ошибка"},
                                     {3, "ККТ не выбран"},
                                     {4, "Ошибка ККТ"},
                                     {5, "Неизвестная бизнес ошибка"},
                                     {-1, "Неизвестная бизнес ошибка"}}) {
        const VLException e(c.code);
        EXPECT_EQ(e.message(), QString::fromUtf8(c.text)) << c.code;
        EXPECT_TRUE(e.description().isEmpty());
    }
    EXPECT_EQ(AppException().message(), QStringLiteral("Неизвестная ошибка"));
    EXPECT_TRUE(AppException().description().isEmpty());
}

// clone() and raise() keep the concrete type, so a failure of a pool-thread
// task reaches a continuation on another thread as itself.
TEST(Exceptions, FamilyMembersCrossFuturesWithTheirOwnType)
{
    // The handlers below catch by the base class, so isOwnType is what tells whether the thrown
    // type survived. A copy sliced down to AppException would fail the dynamic_cast.
    struct Case {
        const char* what;
        std::function<void()> thrower;
        std::function<bool(const AppException&)> isOwnType;
        QString message;
        QString description;
    };
    const QList<Case> cases = {
        {"text", [] { throw TextException(QStringLiteral("m"), QStringLiteral("d")); },
         [](const AppException& e) { return dynamic_cast<const TextException*>(&e) != nullptr; }, "m", "d"},
        {"vl", [] { throw VLException(3); },
         [](const AppException& e) { return dynamic_cast<const VLException*>(&e) != nullptr; }, "ККТ не выбран", ""},
        {"vlapi",
         [] { throw VLAPIException(QNetworkReply::TimeoutError, QJsonObject{{"code", 1007}, {"message", "old"}}); },
         [](const AppException& e) { return dynamic_cast<const VLAPIException*>(&e) != nullptr; },
         "Версия программы устарела, обновите программу", "old"},
        {"network", [] { throw NetworkException(NetworkException::MalformedAnswer, 1, QJsonObject()); },
         [](const AppException& e) {
             // The second cast makes the check strict: an exception that is also a VLAPIException
             // would pass the first cast, but must not be what a plain network failure turns into.
             return dynamic_cast<const NetworkException*>(&e) != nullptr
                 && dynamic_cast<const VLAPIException*>(&e) == nullptr;
         },
         "Неудалось разобрать ответ от сервера", ""},
    };
    for (const Case& c : cases) {
        QThread* poolThread = nullptr;
        // Starts with no permits, so acquire() in the task blocks until the test releases it.
        QSemaphore attached;
        // The task fails only after the handler is attached, so that the
        // handler runs where the task finished.
        QFuture<int> failing = QtConcurrent::run([&c, &poolThread, &attached]() -> int {
            poolThread = QThread::currentThread();
            attached.acquire();
            c.thrower();
            return 0;
        });
        QThread* handlerThread = nullptr;
        bool ownType = false;
        QString message;
        QString description;
        // Taking the base class by reference lets one handler serve every row without slicing. The
        // handler's return value becomes the result of the new future, so -1 shows that it ran, as
        // opposed to the 0 of a task that did not throw.
        QFuture<int> handled = failing.onFailed([&](const AppException& e) {
            handlerThread = QThread::currentThread();
            ownType = c.isOwnType(e);
            message = e.message();
            description = e.description();
            return -1;
        });
        // Must come after onFailed(). If the task had already failed by then, the handler would
        // run at once on the test's thread and the check of handlerThread below would fail.
        attached.release();
        handled.waitForFinished();
        EXPECT_EQ(handled.result(), -1) << c.what;
        EXPECT_TRUE(ownType) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(description, c.description) << c.what;
        // Shows that the exception really was thrown on another thread, without which the test
        // would say nothing about crossing threads.
        EXPECT_NE(poolThread, QThread::currentThread()) << c.what;
        EXPECT_NE(handlerThread, QThread::currentThread()) << c.what;

        // Rethrown where the future is read, still as itself.
        QFuture<int> again = QtConcurrent::run([&c]() -> int {
            c.thrower();
            return 0;
        });
        try {
            // Waiting on a failed future rethrows the stored exception in the waiting thread, so
            // the line after it is reached only when the exception was lost.
            again.waitForFinished();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const AppException& e) {
            EXPECT_TRUE(c.isOwnType(e)) << c.what;
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // A copy owns its texts.
    std::unique_ptr<AppException> clone(TextException(QStringLiteral("a"), QStringLiteral("b")).clone());
    EXPECT_EQ(clone->message(), QStringLiteral("a"));
    EXPECT_EQ(clone->description(), QStringLiteral("b"));
}

// Failures a real store gives, told apart as the writers need: a row the
// store refuses (the other rows go on), the store unable to take writes then
// (the same write may pass later), or neither.
TEST(Exceptions, StoreFailuresAreToldApartByTheirKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("store.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kinds"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        // Declared inside the block so that both the query and the database handle are gone before
        // removeDatabase() is called.
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT NOT NULL)")));
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO t VALUES ('a', 'x')")));
        // Returns the error by value because the next exec() on the shared query replaces it. A
        // statement that unexpectedly succeeds is reported here along with its SQL.
        const auto failureOf = [&query](const QString& sql) {
            EXPECT_FALSE(query.exec(sql)) << sql.toStdString();
            return query.lastError();
        };
        // The key 'a' is already taken by the row inserted above, so the primary key refuses this
        // one.
        const QSqlError duplicate = failureOf(QStringLiteral("INSERT INTO t VALUES ('a', 'y')"));
        // Leaves out v, which has no default and so would be NULL, against the column's NOT NULL.
        const QSqlError missing = failureOf(QStringLiteral("INSERT INTO t (k) VALUES ('b')"));
        // SQLite does not lower the limit below the current size of the database, so in effect the
        // file may hardly grow from here on. It has to follow the two row failures, so that lack
        // of space can't be their cause.
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA max_page_count = 2")));
        // Produces 50 rows of 3000 characters, about 150,000 bytes, far more than the few pages
        // allowed. The keys 'big1' to 'big50' are new and v is filled, so the rows themselves give
        // no reason for a refusal.
        const QSqlError full = failureOf(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
            "INSERT INTO t SELECT 'big' || i, printf('%.*c', 3000, 'z') FROM n"));
        // The two flags are independent answers, not opposites: an error without a native code is
        // neither a row refusal nor a store refusal. Both are checked for each case, so an error
        // that fell into both kinds would be noticed too.
        const struct
        {
            const char* what;
            QSqlError error;
            bool row;
            bool store;
        } cases[] = {
            {"a duplicate key", duplicate, true, false},
            {"a NOT NULL column left out", missing, true, false},
            {"a full store", full, false, true},
            {"a driver's error without a code", QSqlError(QStringLiteral("driver"), QStringLiteral("gone")), false,
             false},
        };
        for (const auto& c : cases) {
            // Adds the case's name to any failure reported in this pass, as the error code alone
            // would not tell the rows apart.
            SCOPED_TRACE(c.what);
            EXPECT_EQ(DBException::isRowRefusal(c.error), c.row) << c.error.nativeErrorCode().toStdString();
            EXPECT_EQ(DBException::isStoreRefusal(c.error), c.store) << c.error.nativeErrorCode().toStdString();
        }
        // Closes the file before the next block opens it again under another connection name.
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kinds"));
    // A store opened only to read refuses every write: the store's kind.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reading"));
        db.setDatabaseName(path);
        // Connect options take effect when the connection is opened, so they are set before
        // open().
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // The row would be valid in a writable store, with an unused key 'c' and a value for v, so
        // the refusal can come only from the read-only mode.
        EXPECT_FALSE(query.exec(QStringLiteral("INSERT INTO t VALUES ('c', 'z')")));
        EXPECT_TRUE(DBException::isStoreRefusal(query.lastError())) << query.lastError().nativeErrorCode().toStdString();
        EXPECT_FALSE(DBException::isRowRefusal(query.lastError()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reading"));
}
