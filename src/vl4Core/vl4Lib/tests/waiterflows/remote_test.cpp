/*
 * Sends flows through FlowDispatcher as another device would and checks which user they run for
 * and when they are refused. A request carries its user's id among the arguments: RemoteFlowUser
 * stamps it there and takes it out again, RemoteFlowAllowList turns the flow and its arguments
 * into an operation, and UserRights looks that operation up as one character of the user's access
 * text. The fixture tests compare whole answers for users with different access texts, while the
 * plain tests after them check those helpers on their own.
 */
#include "waiterflowsfixture.h"

#include "api/cloudresources.h"
#include "appcore/flowdispatcher.h"
#include "appcore/remoteflowallowlist.h"
#include "appcore/remoteflowuser.h"
#include "exceptions/textexception.h"
#include "services/useraccess/userrights.h"

#include <QPromise>

using namespace waiterflows;

namespace {

// An access text with every right granted but the ones given.
QString rights(const QMap<QString, QChar>& except, int length = 23)
{
    // In an access text 'a' grants, 'n' refuses and 'i' asks for confirmation. So
    // rights({{"edit_menu", 'n'}}) is 23 characters, all 'a' except the one at the position of
    // edit_menu. Keys must be operations that have a position, because position() gives -1 for
    // others and that is no index into the text.
    QString text(length, QLatin1Char('a'));
    for (auto it = except.begin(); it != except.end(); ++it)
        text[UserRights::position(it.key())] = it.value();
    return text;
}

// Flows run for other devices through the dispatcher, as the local link
// hands them over.
class RemoteFlowsTest : public WaiterFlowsTest
{
protected:
    void SetUp() override
    {
        WaiterFlowsTest::SetUp();
        addMenu(1, 100);
        const QFuture<void> load = env->menuModel.update();
        ASSERT_TRUE(waitUntil([&] { return load.isFinished(); }));
        // One user for each access situation: 20 may do everything, 21 lacks two rights, 22 needs
        // confirmation for edit_menu, 23 has an empty access text, 24 has full rights but is
        // inactive, and the four characters of 25 end before the position of edit_menu.
        addUser(20, AllRights);
        addUser(21, rights({{"edit_menu", 'n'}, {"crud_writeoff", 'n'}}));
        addUser(22, rights({{"edit_menu", 'i'}}));
        addUser(23, QString());
        addUser(24, AllRights, {{"is_active", 0}});
        addUser(25, QStringLiteral("aaaa"));
        reloadUsers();
        dispatcher = std::make_unique<FlowDispatcher>(env.get(), &services);
    }

    // The answer the peer gets: the result's texts, or the refusal's message and description.
    QStringList remote(const QString& flow, const QJsonObject& args)
    {
        // The future is taken before the promise is handed over. Resetting the local pointer after
        // the dispatch leaves the promise to whatever the dispatcher started, so this helper does
        // not keep it alive while waiting.
        auto promise = QSharedPointer<QPromise<FlowResult>>::create();
        promise->start();
        QFuture<FlowResult> future = promise->future();
        dispatcher->runRemoteDispatch(flow, args, promise);
        promise.reset();
        // A request that is never answered turns into a text that fails the comparison, where
        // calling result() straight away would block the test.
        if (!waitUntil([&] { return future.isFinished(); }))
            return {QStringLiteral("no answer")};
        try {
            QStringList texts;
            // result() rethrows an exception stored in the promise, which is how a refusal reaches
            // the catch below and becomes a two-element list. A flow that returns no values gives
            // an empty list, so success and refusal cannot be mixed up. Exceptions other than
            // AppException are left to fail the test.
            const FlowResult result = future.result();
            for (const QJSValue& value : result.values())
                texts << value.toString();
            return texts;
        } catch (const AppException& error) {
            return {error.message(), error.description()};
        }
    }
    static QJsonObject as(int userId, QJsonObject args = {})
    {
        // Builds the arguments as a peer's request carries them: as(20, {{"menu_id", 1}}) holds
        // menu_id 1 and acting_user_id 20.
        return RemoteFlowUser::stamp(args, userId);
    }

    std::unique_ptr<FlowDispatcher> dispatcher;
};

TEST_F(RemoteFlowsTest, EveryWaiterFlowIsOnTheAllowList)
{
    // Both checks are needed: a key off the allow list is refused for other devices, and a key
    // that is allowed but not registered has no flow behind it to create.
    for (const char* key :
         {"change_free_discount_receipt_item", "change_discount_receipt_item", "change_free_discount_receipt",
          "change_discount_receipt", "undo_discount_item", "undo_discount_receipt", "booking_table_flow",
          "delete_booking_table_flow", "open_order_booking_flow", "open_shift", "close_shift", "open_personal_shift",
          "close_personal_shift", "create_shift_transaction", "create_keg_flow", "attach_keg_flow", "detach_keg_flow",
          "spill_keg_flow", "edit_keg_flow", "delete_keg_flow", "change_favorite_menu_flow",
          "change_stop_list_menu_flow", "create_client", "change_delivery_order_status_flow", "save_warehouse_api_flow",
          "remove_warehouse_api_flow"}) {
        EXPECT_TRUE(RemoteFlowAllowList::isAllowed(key)) << key;
        EXPECT_TRUE(FlowFactory::isRegistered(key)) << key;
    }
}

TEST_F(RemoteFlowsTest, RefusalsAlwaysAnswer)
{
    const QStringList noUser{"Пользователь устройства не найден", "Войдите на устройстве заново"};
    const QStringList noRight{"Доступ запрещен", "У пользователя нет права на действие «change_favorite_menu_flow»"};
    struct Case
    {
        const char* name;
        const char* flow;
        QJsonObject args;
        QStringList answer;
    };
    // The first two cases use user 20, who has every right, so their refusal comes from the flow
    // itself and not from the user. A missing, textual, unknown or inactive user gives the same
    // answer, which does not tell the peer which of them it was. An empty access text is reported
    // as undefined rights, while one that is too short counts as a plain refusal. In the last case
    // the right follows from tableName: user 21 lacks crud_writeoff.
    const Case cases[] = {
        {"service flow", "remove_db", as(20), {"Действие недоступно с другого устройства",
                                              "Действие «remove_db» выполняется только на этом терминале"}},
        {"sign-in flow", "auth_pin_code", as(20, {{"code", "1020"}}), {"Действие недоступно с другого устройства",
                                                                      "Действие «auth_pin_code» выполняется только на этом терминале"}},
        {"no user", "change_favorite_menu_flow", {{"menu_id", 1}}, noUser},
        {"user as text", "change_favorite_menu_flow", {{"menu_id", 1}, {"acting_user_id", "20"}}, noUser},
        {"unknown user", "change_favorite_menu_flow", as(99, {{"menu_id", 1}}), noUser},
        {"inactive user", "change_favorite_menu_flow", as(24, {{"menu_id", 1}}), noUser},
        {"right refused", "change_favorite_menu_flow", as(21, {{"menu_id", 1}}), noRight},
        {"right needs a PIN", "change_favorite_menu_flow", as(22, {{"menu_id", 1}}),
         {"Доступ запрещен", "Действие «change_favorite_menu_flow» требует подтверждения другим пользователем"}},
        {"no access text", "change_favorite_menu_flow", as(23, {{"menu_id", 1}}),
         {"Доступ не определен", "Права пользователя на действие «change_favorite_menu_flow» не заданы"}},
        {"access text too short", "change_favorite_menu_flow", as(25, {{"menu_id", 1}}), noRight},
        {"warehouse type refused", "save_warehouse_api_flow", as(21, {{"tableName", "warehouse_writeoff"}}),
         {"Доступ запрещен", "У пользователя нет права на действие «save_warehouse_api_flow»"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remote(c.flow, c.args), c.answer);
    }
    // The refusals must come before any write, so item 1 keeps its flag and both queues stay empty
    // after the whole table of cases.
    EXPECT_FALSE(logic->menu(1).menu().result().is_favorite);
    EXPECT_EQ(count("sync"), 0);
    EXPECT_EQ(count("http_sync"), 0);
}

TEST_F(RemoteFlowsTest, FlowsRunForTheDevicesUser)
{
    EXPECT_EQ(remote("change_favorite_menu_flow", as(20, {{"menu_id", 1}})), QStringList());
    EXPECT_EQ(logic->menu(1).menu().result().favorite_by, 20);
    QList<int> authors;
    outbox("menu", logic->menu(1).menu().result().uuid, &authors);
    EXPECT_EQ(authors, QList<int>{20});

    // A right the flow does not need, and a document type the user may keep.
    EXPECT_EQ(remote("create_client", as(21, {{"fullname", "Гость"}, {"phone", "1"}})), QStringList());
    // This flow was refused to the same user for warehouse_writeoff. With warehouse_invoice the
    // needed right is crud_invoice, which user 21 still has.
    EXPECT_EQ(remote("save_warehouse_api_flow", as(21, {{"tableName", "warehouse_invoice"}, {"args", QJsonObject()}})),
              QStringList());
    // The queued request is attributed to the stamped user and not to the terminal's own one.
    EXPECT_EQ(scalar("SELECT updated_by FROM http_sync").toInt(), 21);
    // The flow never sees the user's id among its arguments.
    EXPECT_FALSE(scalar("SELECT body FROM http_sync").toString().contains("acting_user_id"));
}

TEST(RemoteFlowUser, StampAndTake)
{
    struct Case
    {
        QJsonValue value;
        int id;
    };
    // Only a positive whole number counts as an id. The text "20", zero, -3, 2.5 and null all come
    // back as 0, which stands for no usable user.
    const Case cases[] = {{20, 20}, {"20", 0}, {0, 0}, {-3, 0}, {2.5, 0}, {QJsonValue(), 0}};
    for (const Case& c : cases) {
        // take() has to remove the key even when its value is unusable, or a malformed id would
        // travel on into the flow's arguments. That is why menu_id alone is expected after every
        // case.
        QJsonObject args{{"menu_id", 1}, {"acting_user_id", c.value}};
        EXPECT_EQ(RemoteFlowUser::take(args), c.id);
        EXPECT_EQ(args, QJsonObject({{"menu_id", 1}}));
    }
    // An id already present is replaced, so 5 becomes 7 and the sender's own value does not
    // survive the stamp.
    QJsonObject stamped = RemoteFlowUser::stamp({{"acting_user_id", 5}, {"x", 1}}, 7);
    EXPECT_EQ(stamped.value(RemoteFlowUser::Key).toInt(), 7);
    EXPECT_EQ(RemoteFlowUser::take(stamped), 7);
    EXPECT_EQ(stamped, QJsonObject({{"x", 1}}));
}

TEST(UserRights, DecisionsByPosition)
{
    struct Case
    {
        QString access;
        const char* operation;
        UserRights::Decision decision;
    };
    // Undefined and Refused differ: an empty text says nothing about the user and gives Undefined,
    // while "aaa" exists but ends before position 21 of crud_inventory and gives Refused. An
    // operation without a position stays Undefined even for AllRights.
    const Case cases[] = {
        {rights({{"remove_order", 'a'}}), "remove_order", UserRights::Granted},
        {rights({{"create_order", 'i'}}), "create_order", UserRights::NeedsConfirmation},
        {rights({{"edit_order", 'n'}}), "edit_order", UserRights::Refused},
        {"aaa", "crud_inventory", UserRights::Refused},
        {"", "open_shift", UserRights::Undefined},
        {AllRights, "view_transaction", UserRights::Undefined},
        {AllRights, "no_such_operation", UserRights::Undefined},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserRights::decide(c.access, c.operation), c.decision) << c.operation;
    EXPECT_EQ(UserRights::position("crud_inventory"), 21);
    EXPECT_EQ(UserRights::position("view_transaction"), -1);
}

TEST(RemoteFlowAllowList, EachFlowNamesARightOfTheAccessText)
{
    // The sample tableName is there for the warehouse flows, whose operation depends on it. An
    // empty operation asks for no right and is skipped. Any other must have a position in the
    // access text, otherwise decide() would answer Undefined and no user could run the flow.
    for (const QString& flow : RemoteFlowAllowList::flows()) {
        const QString operation = RemoteFlowAllowList::operationFor(flow, {{"tableName", "warehouse_invoice"}});
        if (!operation.isEmpty()) {
            EXPECT_GE(UserRights::position(operation), 0) << flow.toStdString() << " needs " << operation.toStdString();
        }
    }
    struct Case
    {
        const char* flow;
        QJsonObject args;
        const char* operation;
    };
    // An empty operation is not a permission by itself: remove_db gives one as well, yet the
    // dispatcher refuses that flow to other devices. The two check different things, so the allow
    // list has to be consulted too.
    const Case cases[] = {
        {"receipt_item_status", {}, ""},
        {"select_order", {}, ""},
        {"open_shift", {}, "open_shift"},
        {"change_discount_receipt", {}, "order_dangerous_operation"},
        {"spill_keg_flow", {}, "edit_openned_keg"},
        {"print_x_report", {}, "interaction_with_devices"},
        {"change_stop_list_menu_flow", {}, "edit_menu"},
        {"remove_db", {}, ""},
        {"save_warehouse_api_flow", {{"tableName", "warehouse_invoice"}}, "crud_invoice"},
        {"remove_warehouse_api_flow", {{"tableName", "warehouse_writeoff"}}, "crud_writeoff"},
        {"save_warehouse_api_flow", {{"tableName", "warehouse_inventory"}}, "crud_inventory"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoteFlowAllowList::operationFor(c.flow, c.args), QString::fromLatin1(c.operation)) << c.flow;

    // Every warehouse document of the cloud has its right; any other type
    // (a local table, a path, nothing) is granted to nobody.
    for (const QString& document : CloudResources::warehouseDocuments()) {
        // The documents come from CloudResources itself, so adding one there without giving it a
        // right makes this loop fail.
        const QString operation = RemoteFlowAllowList::operationFor("save_warehouse_api_flow", {{"tableName", document}});
        EXPECT_GE(UserRights::position(operation), 0) << document.toStdString();
    }
    for (const char* type : {"warehouse_remaining", "warehouse_writeoff_reason", "orders", "sqlite_master", "../x", ""}) {
        const QString operation = RemoteFlowAllowList::operationFor("remove_warehouse_api_flow", {{"tableName", type}});
        // The operation must not be empty here, since empty would mean that no right is needed.
        // What comes back instead is a name without a position, so decide() answers Undefined even
        // for a user with every right.
        EXPECT_FALSE(operation.isEmpty()) << type;
        EXPECT_EQ(UserRights::decide(AllRights, operation), UserRights::Undefined) << type;
    }
}

} // namespace
