<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
  <context>
    <name>AppCore</name>
    <message>
      <source>Действие недоступно с другого устройства</source>
      <translation>The action is not available from another device</translation>
    </message>
    <message>
      <source>Действие «%1» выполняется только на этом терминале</source>
      <translation>The action “%1” runs on this terminal only</translation>
    </message>
    <message>
      <source>Сервер не доступен</source>
      <translation>The server is not available</translation>
    </message>
    <message>
      <source>Попробуйте в другой раз</source>
      <translation>Please try again later</translation>
    </message>
  </context>
  <context>
    <name>AuthPage</name>
    <message>
      <source>Обновление настроек</source>
      <translation>Updating settings</translation>
    </message>
    <message>
      <source>Обновление пользователей</source>
      <translation>Updating Users</translation>
    </message>
    <message>
      <source>Обновление смен</source>
      <translation>Shift update</translation>
    </message>
    <message>
      <source>Обновление меню</source>
      <translation>Menu update</translation>
    </message>
    <message>
      <source>Обновление позиций заказов</source>
      <translation>Updating order positions</translation>
    </message>
    <message>
      <source>Обновление залов</source>
      <translation>Updating halls</translation>
    </message>
    <message>
      <source>Обновление столов</source>
      <translation>Updating tables</translation>
    </message>
    <message>
      <source>Обновление заказов</source>
      <translation>Updating orders</translation>
    </message>
      <message>
      <source>Версия приложения %1</source>
      <translation>Application version %1</translation>
    </message>
    <message>
      <source>%1
Проверьте, что домен «%2» введён верно.</source>
      <translation>%1
Check that the domain “%2” is typed correctly.</translation>
    </message>
  </context>
  <context>
    <name>BackSyncDBService</name>
    <message>
      <source>Неправильно установлено время!</source>
      <translation>The clock is set wrong!</translation>
    </message>
    <message>
      <source>Действительное время: %1. На устройстве: %2</source>
      <translation>Actual time: %1. On the device: %2</translation>
    </message>
    <message>
      <source>Не удалось синхронизировать данные: %1 
 %2</source>
      <translation>Could not synchronise the data: %1 
 %2</translation>
    </message>
    <message>
      <source>Не удалось синхронизировать http-данные: %1 
 %2</source>
      <translation>Could not synchronise the http data: %1 
 %2</translation>
    </message>
  </context>
  <context>
    <name>BusinessAccessService</name>
    <message>
      <source>Неизвестное действие</source>
      <translation>Unknown action</translation>
    </message>
    <message>
      <source>Заказ частично оплачен</source>
      <translation>The order is partly paid</translation>
    </message>
    <message>
      <source>В заказе чек ожидает подтверждения</source>
      <translation>A receipt of the order awaits confirmation</translation>
    </message>
    <message>
      <source>Открывать смену можно только на главном терминале</source>
      <translation>A shift can be opened on the main terminal only</translation>
    </message>
    <message>
      <source>Общая смена уже открыта</source>
      <translation>The general shift is already open</translation>
    </message>
    <message>
      <source>Закрывать смену можно только на главном терминале</source>
      <translation>A shift can be closed on the main terminal only</translation>
    </message>
    <message>
      <source>Проводить фискальные транзакции можно только на главном терминале</source>
      <translation>Fiscal transactions can be made on the main terminal only</translation>
    </message>
    <message>
      <source>Общая смена еще не открыта</source>
      <translation>The general shift is not open yet</translation>
    </message>
    <message>
      <source>Нельзя провести транзакцию раньше открытия смены</source>
      <translation>A transaction cannot be made before the shift opens</translation>
    </message>
    <message>
      <source>Смена превысила 24 часа. Транзакция невозможна.</source>
      <translation>The shift has lasted over 24 hours. No transaction is possible.</translation>
    </message>
    <message>
      <source>Личная смена уже открыта</source>
      <translation>The personal shift is already open</translation>
    </message>
    <message>
      <source>Личная смена еще не открыта</source>
      <translation>The personal shift is not open yet</translation>
    </message>
    <message>
      <source>Смена закрыта</source>
      <translation>The shift is closed</translation>
    </message>
    <message>
      <source>Невалидный заказ</source>
      <translation>Invalid order</translation>
    </message>
    <message>
      <source>Заказ оплачен</source>
      <translation>The order is paid</translation>
    </message>
    <message>
      <source>Сначала удалите позиции из заказа</source>
      <translation>Remove the items of the order first</translation>
    </message>
    <message>
      <source>Предчек распечатан</source>
      <translation>The pre-check has been printed</translation>
    </message>
    <message>
      <source>В заказе чек ожидает коррекции</source>
      <translation>A receipt of the order awaits correction</translation>
    </message>
    <message>
      <source>есть заблокированные товары</source>
      <translation>some goods are blocked</translation>
    </message>
    <message>
      <source>есть товары не прошедшие проверку</source>
      <translation>some goods failed the check</translation>
    </message>
    <message>
      <source>неизвестный статус</source>
      <translation>unknown status</translation>
    </message>
    <message>
      <source>есть товары ожидающие проверку</source>
      <translation>some goods await the check</translation>
    </message>
    <message>
      <source>Заказ уже оплачен!</source>
      <translation>The order is already paid!</translation>
    </message>
    <message>
      <source>Маркировка не прошла проверку: </source>
      <translation>The marking code failed the check: </translation>
    </message>
    <message>
      <source>Данный клиент зарегистрирован.</source>
      <translation>This client is already registered.</translation>
    </message>
    <message>
      <source>Данный номер телефона занят.</source>
      <translation>This phone number is taken.</translation>
    </message>
    <message>
      <source>Данный email занят.</source>
      <translation>This e-mail is taken.</translation>
    </message>
    <message>
      <source>Данный номер карты занят.</source>
      <translation>This card number is taken.</translation>
    </message>
    <message>
      <source>Скидка отсутствует</source>
      <translation>No such discount</translation>
    </message>
    <message>
      <source>Невалидная позиция</source>
      <translation>Invalid item</translation>
    </message>
    <message>
      <source>Позиция в работе, нужно указать причину</source>
      <translation>The item is in work; give a reason</translation>
    </message>
    <message>
      <source>Скидка недоступна</source>
      <translation>The discount is not available</translation>
    </message>
    <message>
      <source>Срок действия скидки истек</source>
      <translation>The discount has expired</translation>
    </message>
  </context>
  <context>
    <name>DeviceSearchDelegate</name>
    <message>
      <source>Принтер</source>
      <translation>Printer</translation>
    </message>
    <message>
      <source>ККТ</source>
      <translation>Register</translation>
    </message>
    <message>
      <source>Эквайринг</source>
      <translation>Card terminal</translation>
    </message>
    <message>
      <source>Весы</source>
      <translation>Scales</translation>
    </message>
  </context>
  <context>
    <name>DeviceSettingFields</name>
    <message>
      <source>Интерфейс подключения</source>
      <translation>Connection interface</translation>
    </message>
    <message>
      <source>Скорость</source>
      <translation>Speed</translation>
    </message>
    <message>
      <source>Бит четности</source>
      <translation>Parity bit</translation>
    </message>
    <message>
      <source>Стоп битов</source>
      <translation>Stop bits</translation>
    </message>
    <message>
      <source>Четность</source>
      <translation>Parity</translation>
    </message>
    <message>
      <source>IP Адрес</source>
      <translation>IP address</translation>
    </message>
    <message>
      <source>Порт</source>
      <translation>Port</translation>
    </message>
    <message>
      <source>MAC адрес</source>
      <translation>MAC address</translation>
    </message>
    <message>
      <source>Пароль</source>
      <translation>Password</translation>
    </message>
    <message>
      <source>Автовыключение Bluetooth</source>
      <translation>Turn Bluetooth off automatically</translation>
    </message>
    <message>
      <source>Автовключение Bluetooth</source>
      <translation>Turn Bluetooth on automatically</translation>
    </message>
    <message>
      <source>Автоматически подавать реквизит "Мера количества" (2108) на позицию</source>
      <translation>Send the "Unit of quantity" tag (2108) with every item automatically</translation>
    </message>
    <message>
      <source>Автоматически восстанавливать связь с ККТ при обрыве соединения</source>
      <translation>Reconnect to the register automatically when the link drops</translation>
    </message>
    <message>
      <source>Путь к БД документов</source>
      <translation>Path to the document database</translation>
    </message>
    <message>
      <source>Инвертировать состояние денежного ящика</source>
      <translation>Invert the cash drawer state</translation>
    </message>
    <message>
      <source>Путь к каталогу с библиотеками-зависимостям</source>
      <translation>Path to the folder of dependency libraries</translation>
    </message>
    <message>
      <source>Модель</source>
      <translation>Model</translation>
    </message>
    <message>
      <source>Канал для обмена с ОФД</source>
      <translation>Channel to the fiscal data operator</translation>
    </message>
    <message>
      <source>Адрес сервера удалённого доступа</source>
      <translation>Remote access server address</translation>
    </message>
    <message>
      <source>Таймаут подключения к серверу удалённого доступа</source>
      <translation>Remote access server connection timeout</translation>
    </message>
    <message>
      <source>Путь к внешним, пользовательским скриптам</source>
      <translation>Path to external user scripts</translation>
    </message>
    <message>
      <source>Тихая перезагрузка</source>
      <translation>Silent restart</translation>
    </message>
    <message>
      <source>Использовать БД документов</source>
      <translation>Use the document database</translation>
    </message>
    <message>
      <source>Пароль пользователя</source>
      <translation>User password</translation>
    </message>
    <message>
      <source>Выполнять проверку КМ средствами драйвера</source>
      <translation>Check marking codes by the driver</translation>
    </message>
    <message>
      <source>Отдел</source>
      <translation>Section</translation>
    </message>
    <message>
      <source>Доставка</source>
      <translation>Delivery</translation>
    </message>
    <message>
      <source>Оплата</source>
      <translation>Payment</translation>
    </message>
    <message>
      <source>Производство</source>
      <translation>Production</translation>
    </message>
    <message>
      <source>Чеки и отчёты</source>
      <translation>Receipts and reports</translation>
    </message>
    <message>
      <source>Интерфейс</source>
      <translation>Interface</translation>
    </message>
    <message>
      <source>Тип печати</source>
      <translation>Print type</translation>
    </message>
    <message>
      <source>Задерждка</source>
      <translation>Delay</translation>
    </message>
    <message>
      <source>Таймаут</source>
      <translation>Timeout</translation>
    </message>
    <message>
      <source>Отчёт</source>
      <translation>Report</translation>
    </message>
    <message>
      <source>Предчек</source>
      <translation>Pre-check</translation>
    </message>
    <message>
      <source>Название принтера</source>
      <translation>Printer name</translation>
    </message>
    <message>
      <source>Ширина ленты</source>
      <translation>Paper width</translation>
    </message>
    <message>
      <source>Юридических лиц нет. Добавьте юридическое лицо заведения в облачном кабинете и дождитесь синхронизации: без него ККТ не сохранить.</source>
      <translation>There is no legal entity. Add the venue's legal entity in the cloud back office and wait for the sync: a register cannot be saved without it.</translation>
    </message>
    <message>
      <source>Выбрать не из чего: список пуст.</source>
      <translation>Nothing to choose from: the list is empty.</translation>
    </message>
    <message>
      <source>Название</source>
      <translation>Name</translation>
    </message>
    <message>
      <source>Юридическое лицо</source>
      <translation>Legal entity</translation>
    </message>
    <message>
      <source>Пользователь</source>
      <translation>User</translation>
    </message>
    <message>
      <source>Тип</source>
      <translation>Type</translation>
    </message>
    <message>
      <source>Денежный ящик</source>
      <translation>Cash drawer</translation>
    </message>
    <message>
      <source>IP адрес</source>
      <translation>IP address</translation>
    </message>
    <message>
      <source>IP порт</source>
      <translation>Port</translation>
    </message>
    <message>
      <source>Постоянное подключение</source>
      <translation>Permanent connection</translation>
    </message>
    <message>
      <source>MAC-адрес</source>
      <translation>MAC address</translation>
    </message>
    <message>
      <source>Дополнительные настройки</source>
      <translation>Advanced settings</translation>
    </message>
    <message>
      <source>Объединять позиции в ПФ чека</source>
      <translation>Merge items on the printed receipt</translation>
    </message>
    <message>
      <source>Часовая зона</source>
      <translation>Time zone</translation>
    </message>
    <message>
      <source>COM порт</source>
      <translation>COM port</translation>
    </message>
    <message>
      <source>Скорость передачи данных</source>
      <translation>Speed</translation>
    </message>
    <message>
      <source>Пароль оператора</source>
      <translation>Operator password</translation>
    </message>
    <message>
      <source>Адрес кассы</source>
      <translation>Register address</translation>
    </message>
    <message>
      <source>Облачная касса</source>
      <translation>Cloud register</translation>
    </message>
    <message>
      <source>Id пользователя</source>
      <translation>User ID</translation>
    </message>
    <message>
      <source>Имя устройства</source>
      <translation>Device name</translation>
    </message>
    <message>
      <source>Сертификат</source>
      <translation>Certificate</translation>
    </message>
    <message>
      <source>Приватный ключ</source>
      <translation>Private key</translation>
    </message>
    <message>
      <source>Ширина ленты в пикселях</source>
      <translation>Paper width in pixels</translation>
    </message>
    <message>
      <source>Время между частями изображения, мс.</source>
      <translation>Delay</translation>
    </message>
    <message>
      <source>Ожидание принтера, мс.</source>
      <translation>Timeout</translation>
    </message>
    <message>
      <source>Принтер</source>
      <translation>Printer name</translation>
    </message>
    <message>
      <source>Название ККТ</source>
      <translation>Register</translation>
    </message>
    <message>
      <source>Тип ленты</source>
      <translation>Paper type</translation>
    </message>
    <message>
      <source>Высота этикетки</source>
      <translation>Label height</translation>
    </message>
    <message>
      <source>Разрешение</source>
      <translation>Resolution</translation>
    </message>
    <message>
      <source>Типы отчетов</source>
      <translation>Report types</translation>
    </message>
    <message>
      <source>Цех</source>
      <translation>Department</translation>
    </message>
    <message>
      <source>Отчёты</source>
      <translation>Report</translation>
    </message>
    <message>
      <source>Слип банковский (эквайринг)</source>
      <translation>Bank slip (acquiring)</translation>
    </message>
    <message>
      <source>Чек ЕГАИС</source>
      <translation>EGAIS receipt</translation>
    </message>
    <message>
      <source>Шаблон фискального чека</source>
      <translation>Fiscal receipt template</translation>
    </message>
    <message>
      <source>Версия драйвера %1</source>
      <translation>Driver version %1</translation>
    </message>
    <message>
      <source>не подключена</source>
      <translation>not connected</translation>
    </message>
    <message>
      <source>Адрес с http:// — соединение с кассой не шифруется; для шифрования укажите https:// и сертификат клиента</source>
      <translation>With an http:// address the connection to the register is not encrypted; for encryption give an https:// address and a client certificate</translation>
    </message>
    <message>
      <source>Указывать не обязательно, определяется автоматически</source>
      <translation>Optional: found out automatically</translation>
    </message>
  </context>
  <context>
    <name>DeviceSettingOptions</name>
    <message>
      <source>Авто</source>
      <translation>Auto</translation>
    </message>
    <message>
      <source>Не активировать обмен с ОФД средствами драйвера</source>
      <translation>Do not exchange with the operator through the driver</translation>
    </message>
    <message>
      <source>Не перезагружать</source>
      <translation>Do not restart</translation>
    </message>
    <message>
      <source>После закрытия смены</source>
      <translation>After the shift is closed</translation>
    </message>
    <message>
      <source>До открытия смены</source>
      <translation>Before the shift is opened</translation>
    </message>
    <message>
      <source>Не объединять</source>
      <translation>Do not merge</translation>
    </message>
    <message>
      <source>Объединять</source>
      <translation>Merge</translation>
    </message>
    <message>
      <source>Объединять только КМ</source>
      <translation>Merge marked items only</translation>
    </message>
    <message>
      <source>Часовая зона устройства</source>
      <translation>The register's time zone</translation>
    </message>
    <message>
      <source>Часовая зона UTC+%1</source>
      <translation>UTC+%1 time zone</translation>
    </message>
    <message>
      <source>Орбек</source>
      <translation>Orbek</translation>
    </message>
    <message>
      <source>Кассатка</source>
      <translation>Kassatka</translation>
    </message>
    <message>
      <source>Картинкой</source>
      <translation>As an image</translation>
    </message>
    <message>
      <source>Текстом</source>
      <translation>As text</translation>
    </message>
    <message>
      <source>Системный принтер</source>
      <translation>System printer</translation>
    </message>
    <message>
      <source>ККТ принтер</source>
      <translation>Register's printer</translation>
    </message>
    <message>
      <source>Фиксированная длина</source>
      <translation>Fixed length</translation>
    </message>
    <message>
      <source>Непрерывная лента</source>
      <translation>Continuous paper</translation>
    </message>
  </context>
  <context>
    <name>DialogFooter</name>
    <message>
      <source>Продолжить</source>
      <translation>Continue</translation>
    </message>
    <message>
      <source>Отмена</source>
      <translation>Cancel</translation>
    </message>
  </context>
  <context>
    <name>ENVService</name>
    <message>
      <source>Ошибка</source>
      <translation>Error</translation>
    </message>
    <message>
      <source>Неудалось обратиться к базе данных. Возможно нужно запустить программу от имени Администратора</source>
      <translation>Could not reach the database. The program may need to run as administrator</translation>
    </message>
  </context>
  <context>
    <name>GeneralShiftClosedDialog</name>
    <message>
      <source>Общая смена не открыта</source>
      <translation>The general shift is not open</translation>
    </message>
    <message>
      <source>Сообщите администратору или откройте общую смену на главном терминале</source>
      <translation>Tell the administrator or open the general shift on the main terminal</translation>
    </message>
  </context>
  <context>
    <name>HelpPopup</name>
    <message>
      <source>Для вызова горячих клавиш нажмите
и удерживайте Back Space</source>
      <translation>To show the hot keys, press
and hold Backspace</translation>
    </message>
  </context>
  <context>
    <name>Main</name>
    <message>
      <source>Version %1</source>
      <translation>Version %1</translation>
    </message>
    <message>
      <source>Подключение к серверу поддержки…</source>
      <translation>Connecting to the support server…</translation>
    </message>
    <message>
      <source>Код сеанса: %1</source>
      <translation>Session code: %1</translation>
    </message>
    <message>
      <source>Оператор поддержки подключён</source>
      <translation>The support operator is connected</translation>
    </message>
  </context>
  <context>
    <name>RRElectro::KktDevice</name>
    <message>
      <source>Настройка OperatorPassword не прочитана: %1</source>
      <translation>The OperatorPassword setting cannot be read: %1</translation>
    </message>
    <message>
      <source>Нет кодов маркировки для приёма</source>
      <translation>No marking codes to accept</translation>
    </message>
  </context>
  <context>
    <name>RemoteControlService</name>
    <message>
      <source>Видеоканал не защищен: токен передается только по защищенному соединению</source>
      <translation>The video channel is not secure: the token is sent over a secure connection only</translation>
    </message>
  </context>
  <context>
    <name>SupportView</name>
    <message>
      <source>E-mail</source>
      <translation>E-mail</translation>
    </message>
    <message>
      <source>Удалённая поддержка</source>
      <translation>Remote support</translation>
    </message>
    <message>
      <source>Завершить удалённую поддержку</source>
      <translation>End remote support</translation>
    </message>
    <message>
      <source>Домен</source>
      <translation>Domain</translation>
    </message>
    <message>
      <source>Имя точки</source>
      <translation>Venue</translation>
    </message>
    <message>
      <source>Название терминала</source>
      <translation>Terminal</translation>
    </message>
    <message>
      <source>Партнёр</source>
      <translation>Partner</translation>
    </message>
    <message>
      <source>Версия приложения</source>
      <translation>Application version</translation>
    </message>
    <message>
      <source>Сети</source>
      <translation>Networks</translation>
    </message>
    <message>
      <source>Удалить все данные</source>
      <translation>Remove all data</translation>
    </message>
    <message>
      <source>Выйти из приложения</source>
      <translation>Quit the application</translation>
    </message>
  </context>
  <context>
    <name>QObject</name>
    <message>
      <source>Сервер перенаправил запрос на другой адрес</source>
      <translation>The server redirected the request to another address</translation>
    </message>
    <message>
      <source>Неизвестная ошибка</source>
      <translation>Unknown error</translation>
    </message>
    <message>
      <source>Ошибка подключения к базе данных</source>
      <translation>Database connection error</translation>
    </message>
    <message>
      <source>Синтаксическая ошибка SQL</source>
      <translation>SQL syntax error</translation>
    </message>
    <message>
      <source>Ошибка транзакции</source>
      <translation>Transaction error</translation>
    </message>
    <message>
      <source>Неизвестная ошибка базы данных</source>
      <translation>Unknown database error</translation>
    </message>
    <message>
      <source>Cервер отказал в подключении</source>
      <translation>The server refused the connection</translation>
    </message>
    <message>
      <source>Cервер преждевременно разорвал соединение</source>
      <translation>The server closed the connection prematurely</translation>
    </message>
    <message>
      <source>Имя хоста не найдено</source>
      <translation>Host name not found</translation>
    </message>
    <message>
      <source>Время ожидания подключения к серверу истекло</source>
      <translation>The connection to the server timed out</translation>
    </message>
    <message>
      <source>Запрос был отменен</source>
      <translation>The request was canceled</translation>
    </message>
    <message>
      <source>Не удалось установить связь по протоколу SSL/TLS</source>
      <translation>The SSL/TLS handshake failed</translation>
    </message>
    <message>
      <source>Соединение было прервано из-за отключения от сети</source>
      <translation>The connection was broken because the network went down</translation>
    </message>
    <message>
      <source>Запрос в настоящее время запрещен из-за политики платформы</source>
      <translation>The request is currently forbidden by the platform policy</translation>
    </message>
    <message>
      <source>Слишком много перенаправлений</source>
      <translation>Too many redirects</translation>
    </message>
    <message>
      <source>При отслеживании перенаправлений API сетевого доступа обнаружил перенаправление с зашифрованного протокола (https) на незашифрованный (http)</source>
      <translation>While following redirects, the network access API found a redirect from an encrypted protocol (https) to an unencrypted one (http)</translation>
    </message>
    <message>
      <source>В подключении к прокси-серверу было отказано</source>
      <translation>The proxy server refused the connection</translation>
    </message>
    <message>
      <source>Прокси-сервер преждевременно разорвал соединение</source>
      <translation>The proxy server closed the connection prematurely</translation>
    </message>
    <message>
      <source>Имя прокси-сервера не было найдено</source>
      <translation>The proxy host name was not found</translation>
    </message>
    <message>
      <source>Время ожидания подключения к прокси-серверу истекло,</source>
      <translation>The connection to the proxy server timed out,</translation>
    </message>
    <message>
      <source>Прокси-сервер требует аутентификации для выполнения запроса</source>
      <translation>The proxy server requires authentication</translation>
    </message>
    <message>
      <source>Неизвестная ошибка прокси</source>
      <translation>Unknown proxy error</translation>
    </message>
    <message>
      <source>Требуется авторизация</source>
      <translation>Authorisation required</translation>
    </message>
    <message>
      <source>Запрошенная операция с удаленным контентом запрещена</source>
      <translation>The operation on the remote content is not permitted</translation>
    </message>
    <message>
      <source>Контент не был найден на сервере</source>
      <translation>The content was not found on the server</translation>
    </message>
    <message>
      <source>Требуется аутентификация</source>
      <translation>Authentication required</translation>
    </message>
    <message>
      <source>Запрос не удалось отправить повторно</source>
      <translation>The request could not be sent again</translation>
    </message>
    <message>
      <source>Запрос не удалось выполнить из-за конфликта с текущим состоянием ресурса.</source>
      <translation>The request conflicts with the current state of the resource.</translation>
    </message>
    <message>
      <source>запрошенный ресурс больше не доступен на сервере</source>
      <translation>the requested resource is no longer available on the server</translation>
    </message>
    <message>
      <source>Неизвестная ошибка запроса</source>
      <translation>Unknown request error</translation>
    </message>
    <message>
      <source>Неизвестный протокол</source>
      <translation>Unknown protocol</translation>
    </message>
    <message>
      <source>Операция невалидна на уровне протокола (%1)</source>
      <translation>The operation is invalid for the protocol (%1)</translation>
    </message>
    <message>
      <source>Ошибка протокола</source>
      <translation>Protocol error</translation>
    </message>
    <message>
      <source>Внутрення ошибка сервера</source>
      <translation>Internal server error</translation>
    </message>
    <message>
      <source>Сервер не поддерживает функциональность, необходимую для выполнения запроса.</source>
      <translation>The server does not support what the request needs.</translation>
    </message>
    <message>
      <source>В данный момент сервер не может обработать запрос.</source>
      <translation>The server cannot handle the request at the moment.</translation>
    </message>
    <message>
      <source>Неизвестная ошибка сервера</source>
      <translation>Unknown server error</translation>
    </message>
    <message>
      <source>Неизвестный тип данных от сервера</source>
      <translation>Unknown data type from the server</translation>
    </message>
    <message>
      <source>Неудалось разобрать ответ от сервера</source>
      <translation>Could not parse the server response</translation>
    </message>
    <message>
      <source>Неизвестная ошибка сети</source>
      <translation>Unknown network error</translation>
    </message>
    <message>
      <source>Требуется uuid</source>
      <translation>A uuid is required</translation>
    </message>
    <message>
      <source>Запрос на регистрацию уже отправлен</source>
      <translation>The registration request has already been sent</translation>
    </message>
    <message>
      <source>Терминал с таким uuid уже зарегистрирован в системе</source>
      <translation>A terminal with this uuid is already registered</translation>
    </message>
    <message>
      <source>X-App требуется в заголовке</source>
      <translation>The X-App header is required</translation>
    </message>
    <message>
      <source>X-Version-Name требуется в заголовке</source>
      <translation>The X-Version-Name header is required</translation>
    </message>
    <message>
      <source>X-Version-Code требуется в заголовке</source>
      <translation>The X-Version-Code header is required</translation>
    </message>
    <message>
      <source>Версия программы устарела, обновите программу</source>
      <translation>The program is out of date; please update it</translation>
    </message>
    <message>
      <source>Не удалось найти строку</source>
      <translation>Could not find the row</translation>
    </message>
    <message>
      <source>Смена открыта больше чем 24 часа</source>
      <translation>The shift has been open for more than 24 hours</translation>
    </message>
    <message>
      <source>Неизвестная бизнес ошибка</source>
      <translation>Unknown business error</translation>
    </message>
    <message>
      <source>ККТ не выбран</source>
      <translation>No register selected</translation>
    </message>
    <message>
      <source>Ошибка ККТ</source>
      <translation>Register error</translation>
    </message>
    <message>
      <source>Не удалось подключиться к серверу.</source>
      <translation>Could not connect to the server.</translation>
    </message>
    <message>
      <source>Работа в режиме онлайн невозможна.</source>
      <translation>Online work is not possible.</translation>
    </message>
    <message>
      <source>Запрос на регистрацию отправлен</source>
      <translation>The registration request has been sent</translation>
    </message>
    <message>
      <source>Неверный код</source>
      <translation>Wrong code</translation>
    </message>
    <message>
      <source>Не удалось выполнить вход</source>
      <translation>Could not sign in</translation>
    </message>
    <message>
      <source>Демо-режим недоступен</source>
      <translation>Demo mode is not available</translation>
    </message>
    <message>
      <source>В базе уже есть сотрудники заведения. Демо-данные не записаны: удалите базу данных, чтобы включить демо-режим.</source>
      <translation>The database already holds staff of the venue. The demo data was not written: remove the database to turn demo mode on.</translation>
    </message>
    <message>
      <source>Проверте настройки сети!</source>
      <translation>Check the network settings!</translation>
    </message>
    <message>
      <source>Не удалось удалить базу данных</source>
      <translation>Could not remove the database</translation>
    </message>
    <message>
      <source>Таблицы локальной базы не удалены</source>
      <translation>The tables of the local database were not removed</translation>
    </message>
    <message>
      <source>Неизвестное действие</source>
      <translation>Unknown action</translation>
    </message>
    <message>
      <source>Ошибка</source>
      <translation>Error</translation>
    </message>
    <message>
      <source>Неудалось привести базу данных в актуальное состояние</source>
      <translation>Could not bring the database up to date</translation>
    </message>
    <message>
      <source>Сумма слишком велика</source>
      <translation>The amount is too large</translation>
    </message>
    <message>
      <source>Проверьте цену и количество</source>
      <translation>Check the price and the quantity</translation>
    </message>
      <message>
      <source>В заказе чек ожидает подтверждения</source>
      <translation>A receipt of the order awaits confirmation</translation>
    </message>
    <message>
      <source>Заказ не выбран</source>
      <translation>No order is selected</translation>
    </message>
    <message>
      <source>Заказ не найден</source>
      <translation>Order not found</translation>
    </message>
    <message>
      <source>Заказ не найден!</source>
      <translation>Order not found!</translation>
    </message>
    <message>
      <source>Заказ оплачен</source>
      <translation>The order is paid</translation>
    </message>
    <message>
      <source>Заказ удален</source>
      <translation>The order is deleted</translation>
    </message>
    <message>
      <source>Заказ частично оплачен</source>
      <translation>The order is partly paid</translation>
    </message>
    <message>
      <source>Истек срок годности</source>
      <translation>The shelf life has expired</translation>
    </message>
    <message>
      <source>Кег привязанная к крану не найдена</source>
      <translation>The keg attached to the tap was not found</translation>
    </message>
    <message>
      <source>Кега не найдена</source>
      <translation>Keg not found</translation>
    </message>
    <message>
      <source>Количество должно быть больше нуля</source>
      <translation>The quantity must be greater than zero</translation>
    </message>
    <message>
      <source>Неверное количество</source>
      <translation>Invalid quantity</translation>
    </message>
    <message>
      <source>Количество не может быть больше %1</source>
      <translation>The quantity cannot be more than %1</translation>
    </message>
    <message>
      <source>Стол не найден</source>
      <translation>Table not found</translation>
    </message>
    <message>
      <source>Пользователь не найден</source>
      <translation>User not found</translation>
    </message>
    <message>
      <source>Количество не может быть отрицательным</source>
      <translation>The quantity cannot be negative</translation>
    </message>
    <message>
      <source>Не найдены позиции</source>
      <translation>No items found</translation>
    </message>
    <message>
      <source>Не удалось сохранить изменения для синхронизации</source>
      <translation>The changes could not be saved for synchronisation</translation>
    </message>
    <message>
      <source>Не указана кега</source>
      <translation>No keg is given</translation>
    </message>
    <message>
      <source>Невалидный заказ</source>
      <translation>Invalid order</translation>
    </message>
    <message>
      <source>Невозможно изменить заказ</source>
      <translation>Cannot change the order</translation>
    </message>
    <message>
      <source>Невозможно изменить заказ!</source>
      <translation>Cannot change the order!</translation>
    </message>
    <message>
      <source>Невозможно изменить статус</source>
      <translation>Cannot change the status</translation>
    </message>
    <message>
      <source>Невозможно очистить заказ</source>
      <translation>Cannot clear the order</translation>
    </message>
    <message>
      <source>Невозможно применить цену</source>
      <translation>Cannot apply the price</translation>
    </message>
    <message>
      <source>Невозможно создать!</source>
      <translation>Cannot create!</translation>
    </message>
    <message>
      <source>Невозможно удалить заказ!</source>
      <translation>Cannot delete the order!</translation>
    </message>
    <message>
      <source>Нет позиций для увеличения</source>
      <translation>No items to increase</translation>
    </message>
    <message>
      <source>Нет позиций для уменьшения</source>
      <translation>No items to decrease</translation>
    </message>
    <message>
      <source>Нет принтеров для печати</source>
      <translation>No printers to print on</translation>
    </message>
    <message>
      <source>Неудалось найти заказ</source>
      <translation>The order could not be found</translation>
    </message>
    <message>
      <source>Общая смена еще не открыта</source>
      <translation>The general shift is not open yet</translation>
    </message>
    <message>
      <source>Объем больше, чем осталось в кеге</source>
      <translation>The volume is more than is left in the keg</translation>
    </message>
    <message>
      <source>Ошибка логики приложения</source>
      <translation>Application logic error</translation>
    </message>
    <message>
      <source>Позиция меню в стоп-листе</source>
      <translation>The menu item is on the stop list</translation>
    </message>
    <message>
      <source>Позиция меню не найдена</source>
      <translation>Menu item not found</translation>
    </message>
    <message>
      <source>Позиция не найдена</source>
      <translation>Item not found</translation>
    </message>
    <message>
      <source>Проверьте настройки принтеров</source>
      <translation>Check the printer settings</translation>
    </message>
    <message>
      <source>Свободная цена должна быть выше минимальной</source>
      <translation>The free price must be above the minimum</translation>
    </message>
    <message>
      <source>Свободная цена не может быть нулевой</source>
      <translation>The free price cannot be zero</translation>
    </message>
    <message>
      <source>Смена закрыта</source>
      <translation>The shift is closed</translation>
    </message>
    <message>
      <source>Сначала удалите позиции из заказа</source>
      <translation>Remove the items from the order first</translation>
    </message>
    <message>
      <source>Цена не может быть отрицательной</source>
      <translation>The price cannot be negative</translation>
    </message>
    <message>
      <source>Неизвестная ошибка ККТ</source>
      <translation>Unknown register error</translation>
    </message>
    <message>
      <source>Не удалось распечатать отчет</source>
      <translation>Could not print the report</translation>
    </message>
    <message>
      <source>Ккт не найдены</source>
      <translation>No registers found</translation>
    </message>
    <message>
      <source>Не удалось напечатать X-отчет</source>
      <translation>Could not print the X report</translation>
    </message>
    <message>
      <source>Не удалось напечатать предчек</source>
      <translation>Could not print the pre-check</translation>
    </message>
    <message>
      <source>Нет элементов для печати</source>
      <translation>Nothing to print</translation>
    </message>
    <message>
      <source>Критическая ошибка фискального накопителя</source>
      <translation>Critical fiscal drive error</translation>
    </message>
    <message>
      <source>Память фискального накопителя переполнена</source>
      <translation>The fiscal drive memory is full</translation>
    </message>
    <message>
      <source>Требуется срочная замена фискального накопителя</source>
      <translation>The fiscal drive must be replaced urgently</translation>
    </message>
    <message>
      <source>Превышено время ожидания ответа от ОФД</source>
      <translation>The fiscal data operator did not reply in time</translation>
    </message>
    <message>
      <source>Исчерпан ресурс фискального накопителя</source>
      <translation>The fiscal drive is worn out</translation>
    </message>
    <message>
      <source>без ошибок</source>
      <translation>no errors</translation>
    </message>
    <message>
      <source>Невозможно установить соединение с ККТ %1</source>
      <translation>Cannot connect to the register %1</translation>
    </message>
    <message>
      <source>Задание не выполнено: ККТ %1 удалена</source>
      <translation>The task was not run: the register %1 has been removed</translation>
    </message>
    <message>
      <source>Операция не поддерживается</source>
      <translation>The operation is not supported</translation>
    </message>
    <message>
      <source>Не удалось просканировать устройства</source>
      <translation>Could not scan for devices</translation>
    </message>
    <message>
      <source>Библиотека драйвера ККТ не подключена</source>
      <translation>The register driver library is not linked in</translation>
    </message>
    <message>
      <source>Библиотека драйвера ККТ не загружена: %1</source>
      <translation>The register driver library could not be loaded: %1</translation>
    </message>
    <message>
      <source>Запрос к драйверу ККТ не выполнен</source>
      <translation>The request to the register driver failed</translation>
    </message>
    <message>
      <source>Не задан IP адресс</source>
      <translation>The IP address is not set</translation>
    </message>
    <message>
      <source>Не задан порт</source>
      <translation>The port is not set</translation>
    </message>
    <message>
      <source>Системный принтер "%1" недоступен</source>
      <translation>The system printer "%1" is not available</translation>
    </message>
    <message>
      <source>Системный принтер "%1" не принял документ</source>
      <translation>The system printer "%1" did not accept the document</translation>
    </message>
  </context>
  <context>
    <name>SettingsPage</name>
    <message>
      <source>Открытие смены</source>
      <translation>Opening the shift</translation>
    </message>
    <message>
      <source>Закрытие смены</source>
      <translation>Closing the shift</translation>
    </message>
    <message>
      <source>X-отчет</source>
      <translation>X report</translation>
    </message>
    <message>
      <source>Массовые операции</source>
      <translation>Mass operations</translation>
    </message>
    <message>
      <source>Синхронизация времени</source>
      <translation>Setting the time</translation>
    </message>
    <message>
      <source>Диагностика ОФД</source>
      <translation>Operator diagnostics</translation>
    </message>
    <message>
      <source>%1: %2 с</source>
      <translation>%1: %2 s</translation>
    </message>
    <message>
      <source>Отмена</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>Светлая</source>
      <translation>Light</translation>
    </message>
    <message>
      <source>Темная</source>
      <translation>Dark</translation>
    </message>
    <message>
      <source>Настройки</source>
      <translation>Settings</translation>
    </message>
    <message>
      <source>Техническая поддержка</source>
      <translation>Technical support</translation>
    </message>
    <message>
      <source>Экран повара</source>
      <translation>Cook's screen</translation>
    </message>
    <message>
      <source>Успешно</source>
      <translation>Done</translation>
    </message>
    <message>
      <source>Устройство сохранено и проверено</source>
      <translation>The device is saved and checked</translation>
    </message>
    <message>
      <source>Устройство сохранено, но проверка не прошла</source>
      <translation>The device is saved, but its check failed</translation>
    </message>
  </context>
  <context>
    <name>StatusDialog</name>
    <message>
      <source>Продолжить</source>
      <translation>Continue</translation>
    </message>
  </context>
  <context>
    <name>Utils</name>
    <message>
      <source>Гость</source>
      <translation>Guest</translation>
    </message>
  </context>
  <context>
    <name>VLApiService</name>
    <message>
      <source>У вас устаревшая версия программы</source>
      <translation>Your version of the program is out of date</translation>
    </message>
    <message>
      <source>Ваша версия устарела и скоро перестанет работать. Обновите программу</source>
      <translation>Your version is out of date and will soon stop working. Please update the program</translation>
    </message>
  </context>
  <context>
    <name>VLNotifyDot</name>
    <message>
      <source>99+</source>
      <translation>99+</translation>
    </message>
  </context>
  <context>
    <name>VLTitleValueText</name>
    <message>
      <source>%1:</source>
      <translation>%1:</translation>
    </message>
  </context>
  <context>
    <name>VLToolBar</name>
    <message>
      <source>left</source>
      <translation>left</translation>
    </message>
    <message>
      <source>right</source>
      <translation>right</translation>
    </message>
  </context>
  <context>
    <name>VLVirtualKeyboard</name>
    <message>
      <source>Ввод</source>
      <translation>Enter</translation>
    </message>
  </context>
  <context>
    <name>VLVirtualNumpad</name>
    <message>
      <source>Ввод</source>
      <translation>Enter</translation>
    </message>
  </context>
  <context>
    <name>BlockPage</name>
    <message>
      <source>Версия приложения %1</source>
      <translation>Application version %1</translation>
    </message>
    <message>
      <source>Неверный код</source>
      <translation>Wrong code</translation>
    </message>
  </context>
  <context>
    <name>LanguageSelectWidget</name>
    <message>
      <source>Выбор языка</source>
      <translation>Select language</translation>
    </message>
    <message>
      <source>Сохранить</source>
      <translation>Save</translation>
    </message>
  </context>
  <context>
    <name>LoadingPage</name>
    <message>
      <source>Техническая поддержка</source>
      <translation>Technical support</translation>
    </message>
    <message>
      <source>Пожалуйста ожидайте...%1</source>
      <translation>Please wait...%1</translation>
    </message>
  </context>
  <context>
    <name>LoginCodeWidget</name>
    <message>
      <source>Введите код авторизации</source>
      <translation>Enter the authorization code</translation>
    </message>
    <message>
      <source>Техническая поддержка</source>
      <translation>Technical support</translation>
    </message>
    <message>
      <source>Выйти из приложения</source>
      <translation>Quit the application</translation>
    </message>
  </context>
  <context>
    <name>LoginDomainWidget</name>
    <message>
      <source>Введите данные для входа</source>
      <translation>Enter your login details</translation>
    </message>
    <message>
      <source>Домен</source>
      <translation>Domain</translation>
    </message>
    <message>
      <source>Обязательное поле</source>
      <translation>Required field</translation>
    </message>
    <message>
      <source>Войти</source>
      <translation>Login</translation>
    </message>
  </context>
  <context>
    <name>SupportPhoneView</name>
    <message>
      <source>Телефон поддержки</source>
      <translation>Support phone</translation>
    </message>
  </context>
  <context>
    <name>MqttDeviceWidget</name>
    <message>
      <source>Устройства в сети</source>
      <translation>Devices on the network</translation>
    </message>
    <message>
      <source>Терминал</source>
      <translation>Terminal</translation>
    </message>
    <message>
      <source>Кухня</source>
      <translation>Kitchen</translation>
    </message>
    <message>
      <source>Сборка</source>
      <translation>Packing</translation>
    </message>
    <message>
      <source>Очередь</source>
      <translation>Queue</translation>
    </message>
    <message>
      <source>Главный</source>
      <translation>Master</translation>
    </message>
    <message>
      <source> -%1 c</source>
      <translation> -%1 s</translation>
    </message>
  </context>
  <context>
    <name>SettingsWidget</name>
    <message>
      <source>Оборудование</source>
      <translation>Equipment</translation>
    </message>
    <message>
      <source>Кассовая техника</source>
      <translation>Cash registers</translation>
    </message>
    <message>
      <source>Принтеры</source>
      <translation>Printers</translation>
    </message>
    <message>
      <source>Поиск оборудования</source>
      <translation>Device search</translation>
    </message>
    <message>
      <source>Дополнительно</source>
      <translation>More</translation>
    </message>
    <message>
      <source>Тема</source>
      <translation>Theme</translation>
    </message>
    <message>
      <source>Язык</source>
      <translation>Language</translation>
    </message>
    <message>
      <source>Интеграции</source>
      <translation>Integrations</translation>
    </message>
    <message>
      <source>Mqtt</source>
      <translation>Mqtt</translation>
    </message>
  </context>
  <context>
    <name>DeviceSettingsView</name>
    <message>
      <source>Проверка связи с %1</source>
      <translation>Checking the link with %1</translation>
    </message>
    <message>
      <source>Проверка устройства</source>
      <translation>Checking the device</translation>
    </message>
    <message>
      <source>Сохранение</source>
      <translation>Saving</translation>
    </message>
    <message>
      <source>%1: %2 с</source>
      <translation>%1: %2 s</translation>
    </message>
    <message>
      <source>Отмена</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>Редактирование устройства</source>
      <translation>Edit the device</translation>
    </message>
    <message>
      <source>Базовые</source>
      <translation>Basic</translation>
    </message>
    <message>
      <source>Расширенные</source>
      <translation>Extended</translation>
    </message>
    <message>
      <source>Экспертные</source>
      <translation>Expert</translation>
    </message>
    <message>
      <source>Сохранить и проверить</source>
      <translation>Save and check</translation>
    </message>
    <message>
      <source>Сохранить</source>
      <translation>Save</translation>
    </message>
  </context>
  <context>
    <name>DeviceSettingsDelegate</name>
    <message>
      <source>Выбрать файл</source>
      <translation>Choose a file</translation>
    </message>
    <message>
      <source>Выберите файл</source>
      <translation>Choose a file</translation>
    </message>
  </context>
  <context>
    <name>KktSettingsWidget</name>
    <message>
      <source>Добавление устройства</source>
      <translation>Add a device</translation>
    </message>
    <message>
      <source>Редактирование устройства</source>
      <translation>Edit the device</translation>
    </message>
    <message>
      <source>Вы действительно хотите удалить %1?</source>
      <translation>Do you really want to remove %1?</translation>
    </message>
    <message>
      <source>Удалить</source>
      <translation>Remove</translation>
    </message>
  </context>
  <context>
    <name>PrinterSettingsWidget</name>
    <message>
      <source>Добавление устройства</source>
      <translation>Add a device</translation>
    </message>
    <message>
      <source>Редактирование устройства</source>
      <translation>Edit the device</translation>
    </message>
    <message>
      <source>Вы действительно хотите удалить %1?</source>
      <translation>Do you really want to remove %1?</translation>
    </message>
    <message>
      <source>Удалить</source>
      <translation>Remove</translation>
    </message>
    <message>
      <source>Ошибка!</source>
      <translation>Error!</translation>
    </message>
  </context>
  <context>
    <name>KktsView</name>
    <message>
      <source>Доступные устройства</source>
      <translation>Available devices</translation>
    </message>
    <message>
      <source>Добавить</source>
      <translation>Add</translation>
    </message>
    <message>
      <source>Диспетчер команд</source>
      <translation>Task manager</translation>
    </message>
  </context>
  <context>
    <name>PrintersView</name>
    <message>
      <source>Доступные устройства</source>
      <translation>Available devices</translation>
    </message>
    <message>
      <source>Добавить</source>
      <translation>Add</translation>
    </message>
  </context>
  <context>
    <name>DeferredScreens</name>
    <message>
      <source>Настройки применены</source>
      <translation>The settings are applied</translation>
    </message>
  </context>
  <context>
    <name>Kkt::Service</name>
    <message>
      <source>Файл не выбран</source>
      <translation>No file chosen</translation>
    </message>
    <message>
      <source>Выберите файл</source>
      <translation>Choose a file</translation>
    </message>
    <message>
      <source>JSON файлы (*.json);;TXT файлы (*.txt);;Все файлы (*)</source>
      <translation>JSON files (*.json);;TXT files (*.txt);;All files (*)</translation>
    </message>
    <message>
      <source>ККТ на связи: тестовый документ напечатан</source>
      <translation>The register answers: its test document is printed</translation>
    </message>
    <message>
      <source>ККТ не напечатала тестовый документ: %1 (код ошибки: %2)</source>
      <translation>The register did not print its test document: %1 (error code: %2)</translation>
    </message>
    <message>
      <source>Проверка не выполнена: ККТ не найдена среди сохранённых</source>
      <translation>Not checked: the register is not among the saved ones</translation>
    </message>
    <message>
      <source>В задании нет типа ("type")</source>
      <translation>The task has no type ("type")</translation>
    </message>
    <message>
      <source>Неизвестный тип задания "%1"</source>
      <translation>Unknown task type "%1"</translation>
    </message>
    <message>
      <source>Поле "%1" задания "%2" отсутствует или неверного типа</source>
      <translation>The field "%1" of the task "%2" is missing or of the wrong type</translation>
    </message>
    <message>
      <source>В задании нет команды ("xml")</source>
      <translation>The task has no command ("xml")</translation>
    </message>
    <message>
      <source>Команда ККТ не должна объявлять тип документа или сущности</source>
      <translation>A register command must not declare a document type or an entity</translation>
    </message>
    <message>
      <source>Неизвестная команда ККТ "%1"</source>
      <translation>Unknown register command "%1"</translation>
    </message>
    <message>
      <source>Команда ККТ не является одним элементом XML</source>
      <translation>The register command is not a single XML element</translation>
    </message>
    <message>
      <source>Задание слишком велико</source>
      <translation>The task is too large</translation>
    </message>
    <message>
      <source>ККТ этого типа не выполняет задания в своём формате</source>
      <translation>Registers of this type do not run tasks in their own format</translation>
    </message>
    <message>
      <source>ККТ семейства %1 неизвестна программе: её ответы и задания не читаются</source>
      <translation>The register family %1 is unknown to the program: its replies and tasks are not read</translation>
    </message>
    <message>
      <source>Неудалось прочитать настройки ККТ: %1</source>
      <translation>Could not read the register settings: %1</translation>
    </message>
    <message>
      <source>Задание "%1" не выполнено: ККТ удалена</source>
      <translation>The task "%1" was not run: the register has been removed</translation>
    </message>
    <message>
      <source>(чек %1)</source>
      <translation>(receipt %1)</translation>
    </message>
    <message>
      <source>Чек не может быть зарегистрирован</source>
      <translation>The receipt cannot be registered</translation>
    </message>
    <message>
      <source>Отрицательная цена, количество или сумма позиции "%1"</source>
      <translation>Negative price, quantity or amount of the item "%1"</translation>
    </message>
    <message>
      <source>Отрицательная сумма оплаты</source>
      <translation>Negative payment amount</translation>
    </message>
    <message>
      <source>Задание отменено</source>
      <translation>The task was cancelled</translation>
    </message>
    <message>
      <source>Отменено пользователем: %1</source>
      <translation>Cancelled by the user: %1</translation>
    </message>
    <message>
      <source>Укажите причину отмены</source>
      <translation>Give the reason for cancelling</translation>
    </message>
    <message>
      <source>Не удалось отменить задание</source>
      <translation>Could not cancel the task</translation>
    </message>
    <message>
      <source>Задание уже передано ККТ, отменить его нельзя</source>
      <translation>The task has already been sent to the register and cannot be cancelled</translation>
    </message>
    <message>
      <source>ККТ не выбран</source>
      <translation>No register selected</translation>
    </message>
    <message>
      <source>Юридическое лицо не найдено</source>
      <translation>Legal entity not found</translation>
    </message>
    <message>
      <source>ККТ не найден</source>
      <translation>Register not found</translation>
    </message>
    <message>
      <source>Устройство не найдено</source>
      <translation>Device not found</translation>
    </message>
    <message>
      <source>Код ошибки: %1</source>
      <translation>Error code: %1</translation>
    </message>
    <message>
      <source>Служба ККТ остановлена</source>
      <translation>The register service is stopped</translation>
    </message>
    <message>
      <source>Не удалось синхронизировать время. ККТ не найдена.</source>
      <translation>Could not synchronise the clock. Register not found.</translation>
    </message>
    <message>
      <source>Время на ККТ '%1' не синхронизировано</source>
      <translation>The clock of the register '%1' is not synchronised</translation>
    </message>
    <message>
      <source>Время на ККТ '%1' синхронизировано</source>
      <translation>The clock of the register '%1' is synchronised</translation>
    </message>
    <message>
      <source>Не удалось синхронизировать время(%1).Проверьте ККТ.</source>
      <translation>Could not synchronise the clock (%1). Check the register.</translation>
    </message>
    <message>
      <source>Не удалось синхронизировать время</source>
      <translation>Could not synchronise the clock</translation>
    </message>
    <message>
      <source>Не удалось синхронизировать время. Проверьте ККТ.</source>
      <translation>Could not synchronise the clock. Check the register.</translation>
    </message>
    <message>
      <source>Время на ККТ '%1' неправильное</source>
      <translation>The clock of the register '%1' is wrong</translation>
    </message>
    <message>
      <source>Закройте смену на ККТ и синхронизируйте время</source>
      <translation>Close the shift on the register and synchronise the clock</translation>
    </message>
    <message>
      <source>Синхронизировать время?</source>
      <translation>Synchronise the clock?</translation>
    </message>
    <message>
      <source>Изменился заводской номер для ККТ: '%1'</source>
      <translation>The serial number of the register '%1' has changed</translation>
    </message>
    <message>
      <source>Старый: %1
 Новый: %2</source>
      <translation>Old: %1
 New: %2</translation>
    </message>
    <message>
      <source>Не удалось открыть смену</source>
      <translation>Could not open the shift</translation>
    </message>
    <message>
      <source>Не удалось закрыть смену</source>
      <translation>Could not close the shift</translation>
    </message>
    <message>
      <source>Смена открыта</source>
      <translation>The shift is open</translation>
    </message>
    <message>
      <source>Смена закрыта</source>
      <translation>The shift is closed</translation>
    </message>
    <message>
      <source>Не удалось напечатать X-отчет</source>
      <translation>Could not print the X report</translation>
    </message>
    <message>
      <source>Не удалось выполнить диагностику ОФД</source>
      <translation>Could not run the operator diagnostics</translation>
    </message>
    <message>
      <source>Не удалось открыть файл: </source>
      <translation>Could not open the file: </translation>
    </message>
    <message>
      <source>Файл заданий больше %1 МБ</source>
      <translation>The task file is larger than %1 MB</translation>
    </message>
    <message>
      <source>Ошибка парсинга JSON: </source>
      <translation>JSON parse error: </translation>
    </message>
    <message>
      <source>Не удалось выполнить задание</source>
      <translation>Could not run the task</translation>
    </message>
    <message>
      <source>Код ошибки: %1 (Задание %2) </source>
      <translation>Error code: %1 (task %2) </translation>
    </message>
    <message>
      <source>Выполнено %1 из %2 заданий</source>
      <translation>%1 of %2 tasks done</translation>
    </message>
    <message>
      <source>Задание %1 пропущено</source>
      <translation>Task %1 skipped</translation>
    </message>
    <message>
      <source>Строка %1 пропущена</source>
      <translation>Line %1 skipped</translation>
    </message>
    <message>
      <source>задание должно быть объектом JSON</source>
      <translation>the task must be a JSON object</translation>
    </message>
    <message>
      <source>Задача не найдена</source>
      <translation>Task not found</translation>
    </message>
    <message>
      <source>Не удалось повторить задачу</source>
      <translation>Could not repeat the task</translation>
    </message>
    <message>
      <source>Задача уже выполнена, повторная отправка создала бы второй документ</source>
      <translation>The task is already done: sending it again would make a second document</translation>
    </message>
    <message>
      <source>Задача уже повторяется</source>
      <translation>The task is already being repeated</translation>
    </message>
    <message>
      <source>Не удалось сохранить ККТ</source>
      <translation>Could not save the register</translation>
    </message>
    <message>
      <source>Проверьте кассу</source>
      <translation>Check the register</translation>
    </message>
    <message>
      <source>Проверьте кассу: %1</source>
      <translation>Check the register: %1</translation>
    </message>
    <message>
      <source>чек заказа №%1</source>
      <translation>the receipt of order #%1</translation>
    </message>
    <message>
      <source>чек %1</source>
      <translation>receipt %1</translation>
    </message>
    <message>
      <source>(задача %1)</source>
      <translation>(task %1)</translation>
    </message>
    <message>
      <source>ККТ сделала документ задания</source>
      <translation>the register made the task's document</translation>
    </message>
    <message>
      <source>ККТ не получала задание</source>
      <translation>the register never got the task</translation>
    </message>
    <message>
      <source>ККТ не ответила, какой документ у неё последний</source>
      <translation>the register did not say which document it made last</translation>
    </message>
    <message>
      <source>на ККТ открыт документ</source>
      <translation>a document is open on the register</translation>
    </message>
    <message>
      <source>касса не сообщает, какой документ последний</source>
      <translation>the register does not tell which document is its last</translation>
    </message>
    <message>
      <source>касса не ответила; задание могло дойти до ККТ позже</source>
      <translation>the register did not answer; the task may have reached the register later</translation>
    </message>
    <message>
      <source>после отправки задания на ККТ сделано несколько документов, и ни один не сделан для этой продажи</source>
      <translation>the register made several documents after the task was sent, and none of them for this sale</translation>
    </message>
    <message>
      <source>после отправки задания на ККТ сделано несколько документов для этой продажи</source>
      <translation>the register made several documents for this sale after the task was sent</translation>
    </message>
    <message>
      <source>касса сообщает о последнем документе только вид и сумму, а такой же документ мог пробить другой терминал</source>
      <translation>the register tells only the type and total of its last document, and another terminal may have made one just like it</translation>
    </message>
    <message>
      <source>касса не сообщает, что в её последнем документе</source>
      <translation>the register does not tell what its last document holds</translation>
    </message>
    <message>
      <source>единственный документ ККТ после отправки задания сделан для другой продажи (его идентификатор продажи другой)</source>
      <translation>the one document the register made after the task was sent is another sale's (it carries another sale identifier)</translation>
    </message>
    <message>
      <source>в последнем документе ККТ те же позиции, оплата и кассир, но касса не сообщает, для какой продажи он сделан, а такой же чек мог пробить другой терминал</source>
      <translation>the register's last document has the same positions, payments and cashier, but the register does not tell which sale it was made for, and another terminal may have made a receipt just like it</translation>
    </message>
    <message>
      <source>%1: проверьте, есть ли на кассе %2</source>
      <translation>%1: check whether the register has %2</translation>
    </message>
    <message>
      <source>%1 — проверьте, есть ли на кассе %2, прежде чем повторять</source>
      <translation>%1 — check whether the register has %2 before repeating it</translation>
    </message>
    <message>
      <source>номер документа ККТ до отправки задания не известен</source>
      <translation>the register's document number before the task went is not known</translation>
    </message>
    <message>
      <source>номер последнего документа ККТ меньше, чем до отправки задания</source>
      <translation>the register's last document number is below the one before the task went</translation>
    </message>
    <message>
      <source>после отправки задания на ККТ сделано больше одного документа</source>
      <translation>more than one document was made on the register after the task went</translation>
    </message>
    <message>
      <source>последний документ ККТ не совпадает с заданием</source>
      <translation>the register's last document is not the task's</translation>
    </message>
    <message>
      <source>последний документ ККТ уже записан для другого задания</source>
      <translation>the register's last document is stored already for another task</translation>
    </message>
    <message>
      <source>Задание не дошло до ККТ и отправлено снова</source>
      <translation>The task never reached the register and was sent again</translation>
    </message>
    <message>
      <source>Исход задания на ККТ не известен: проверьте кассу</source>
      <translation>What became of the task on the register is not known: check the register</translation>
    </message>
    <message>
      <source>Задание ждёт, пока ККТ сообщит свой последний документ</source>
      <translation>The task waits until the register tells its last document</translation>
    </message>
    <message>
      <source>Задание ждёт, пока ККТ выполнит задание, отправленное на неё снова</source>
      <translation>The task waits until the register has carried out the task sent to it again</translation>
    </message>
    <message>
      <source>задание в очереди не прочитано</source>
      <translation>the queued task could not be read</translation>
    </message>
    <message>
      <source>данные задания в очереди не прочитаны (%1)</source>
      <translation>the queued task's data could not be read (%1)</translation>
    </message>
    <message>
      <source>Память терминала заполнена</source>
      <translation>The terminal's storage is full</translation>
    </message>
    <message>
      <source>ККТ выполнила задание (%1), но терминал не смог записать её ответ: он сохранён и будет записан, как только освободится место. Не повторяйте задание</source>
      <translation>The register did the task (%1), but the terminal could not store its answer: it is kept and will be stored as soon as there is room. Do not repeat the task</translation>
    </message>
    <message>
      <source>Программа остановилась, не записав ответ ККТ на задание: его исход не известен, проверьте кассу</source>
      <translation>The program stopped before it stored the register's answer to the task: its outcome is not known, check the register</translation>
    </message>
    <message>
      <source>Нельзя пробить %1 снова: он уже передан на ККТ, и его фискальный итог ещё не записан или не известен</source>
      <translation>%1 cannot be registered again: it went to the register already, and its fiscal outcome is not stored or not known yet</translation>
    </message>
    <message>
      <source>Задача уже повторяется, и исход повтора ещё не известен: проверьте кассу</source>
      <translation>The task is being repeated already, and what became of the repetition is not known yet: check the register</translation>
    </message>
    <message>
      <source>Задание уже отправлено на ККТ снова</source>
      <translation>The task went to the register again already</translation>
    </message>
    <message>
      <source>%1 зарегистрирован другим заданием, это задание не повторяется</source>
      <translation>%1 was registered by another task; this task is not repeated</translation>
    </message>
    <message>
      <source>%1 передан на ККТ другим заданием, его исход проверяется: это задание не повторяется</source>
      <translation>%1 went to the register with another task whose outcome is being checked; this task is not repeated</translation>
    </message>
    <message>
      <source>Чек не отправлен на ККТ: не сохранено — продайте снова</source>
      <translation>The receipt was not sent to the register: nothing was saved — sell it again</translation>
    </message>
    <message>
      <source>Задание не отправлено на ККТ: не сохранено — повторите его</source>
      <translation>The task was not sent to the register: nothing was saved — do it again</translation>
    </message>
    <message>
      <source>Нельзя пробить %1 снова: он уже зарегистрирован на ККТ</source>
      <translation>%1 cannot be registered again: the register has registered it already</translation>
    </message>
    <message>
      <source>Нельзя повторить: %1 уже зарегистрирован на ККТ</source>
      <translation>Cannot repeat: %1 is registered on the register already</translation>
    </message>
    <message>
      <source>Проверено: %1</source>
      <translation>Checked: %1</translation>
    </message>
    <message>
      <source>Задание для проверки не найдено</source>
      <translation>No task to check was found</translation>
    </message>
    <message>
      <source>итог ККТ не прочитан</source>
      <translation>the register's total could not be read</translation>
    </message>
    <message>
      <source>итог ККТ %1 не равен итогу чека %2</source>
      <translation>the register's total %1 differs from the receipt's %2</translation>
    </message>
    <message>
      <source>ККТ не сообщила номер документа</source>
      <translation>the register did not tell the document number</translation>
    </message>
    <message>
      <source>номер документа ККТ %1 не больше прежнего %2</source>
      <translation>the register's document number %1 is not above the one before, %2</translation>
    </message>
    <message>
      <source>номер документа ККТ %1 больше ожидаемого %2</source>
      <translation>the register's document number %1 is beyond the expected %2</translation>
    </message>
    <message>
      <source>под номером документа ККТ %1 уже записан другой чек с другим ФП</source>
      <translation>another receipt with another fiscal sign is stored under the register's document number %1</translation>
    </message>
    <message>
      <source>проверьте, есть ли на кассе %1 — документ №%2, ФП %3; до тех пор запись чека не отправляется в облако</source>
      <translation>check whether the register has %1 as document No. %2, fiscal sign %3; until then the receipt's record is not sent to the cloud</translation>
    </message>
    <message>
      <source>нет фискального признака</source>
      <translation>no fiscal sign</translation>
    </message>
    <message>
      <source>фискальный признак "%1" не по форме</source>
      <translation>the fiscal sign "%1" is not of its form</translation>
    </message>
    <message>
      <source>регистрационный номер ККТ "%1" не из 16 цифр</source>
      <translation>the register's registration number "%1" is not 16 digits</translation>
    </message>
    <message>
      <source>номер фискального накопителя "%1" не из 16 цифр</source>
      <translation>the fiscal storage number "%1" is not 16 digits</translation>
    </message>
    <message>
      <source>документ %1 уже записан для другого чека</source>
      <translation>document %1 is stored already for another receipt</translation>
    </message>
    <message>
      <source>%1; %2 (пользователь %3)</source>
      <translation>%1; %2 (user %3)</translation>
    </message>
    <message>
      <source>Документ на кассе есть</source>
      <translation>The document is on the register</translation>
    </message>
    <message>
      <source>Документа на кассе нет</source>
      <translation>The document is not on the register</translation>
    </message>
    <message>
      <source>Нельзя повторить: чек этой продажи не найден на терминале; проведите чек заново из заказа</source>
      <translation>Cannot repeat: this sale's receipt is not on this terminal; register the receipt again from its order</translation>
    </message>
  </context>
  <context>
    <name>Printing::PrintService</name>
    <message>
      <source>Принтер на связи: тестовая страница напечатана</source>
      <translation>The printer answers: its test page is printed</translation>
    </message>
    <message>
      <source>Принтер не напечатал тестовую страницу: проверьте, что он включён, подключён и в нём есть бумага</source>
      <translation>The printer did not print its test page: check that it is on, connected and has paper</translation>
    </message>
    <message>
      <source>Неудалось прочесть настройки принтеров: %1</source>
      <translation>Could not read the printer settings: %1</translation>
    </message>
    <message>
      <source>Не удалось напечатать документ</source>
      <translation>Could not print the document</translation>
    </message>
    <message>
      <source>Не удалось произвести печать: %1</source>
      <translation>Could not print: %1</translation>
    </message>
    <message>
      <source>Устройство не найдено</source>
      <translation>Device not found</translation>
    </message>
    <message>
      <source>Не удалось сохранить принтер</source>
      <translation>Could not save the printer</translation>
    </message>
    <message>
      <source>Действие не поддерживается</source>
      <translation>The action is not supported</translation>
    </message>
    <message>
      <source>Денежный ящик открыт</source>
      <translation>The cash drawer is open</translation>
    </message>
    <message>
      <source>Ошибка</source>
      <translation>Error</translation>
    </message>
    <message>
      <source>Не удалось открыть денежный ящик</source>
      <translation>Could not open the cash drawer</translation>
    </message>
  </context>
  <context>
    <name>KktDelegate</name>
    <message>
      <source>Фискальные документы не создаются</source>
      <translation>No fiscal documents are made</translation>
    </message>
    <message>
      <source>Проверьте кассу: %1</source>
      <translation>Check the register: %1</translation>
    </message>
    <message>
      <source>Тестовая ККТ</source>
      <translation>Test register</translation>
    </message>
    <message>
      <source>Состояние смены</source>
      <translation>Shift state</translation>
    </message>
    <message>
      <source>Заводской номер ККТ</source>
      <translation>Register serial number</translation>
    </message>
    <message>
      <source>Номер фискального накопителя</source>
      <translation>Fiscal drive number</translation>
    </message>
    <message>
      <source>Версия фискального накопителя</source>
      <translation>Fiscal drive version</translation>
    </message>
    <message>
      <source>Версия конфигурации ККТ</source>
      <translation>Register configuration version</translation>
    </message>
    <message>
      <source>Версия ФФД</source>
      <translation>FFD version</translation>
    </message>
    <message>
      <source>Версия ФФД фискального накопителя</source>
      <translation>Fiscal drive FFD version</translation>
    </message>
    <message>
      <source>Количество проведенных регистраций</source>
      <translation>Registrations made</translation>
    </message>
    <message>
      <source>Количество оставшихся регистраций</source>
      <translation>Registrations left</translation>
    </message>
    <message>
      <source>Срок действия фискального накопителя</source>
      <translation>Fiscal drive valid until</translation>
    </message>
    <message>
      <source>Регистрационный номер</source>
      <translation>Registration number</translation>
    </message>
    <message>
      <source>ОФД</source>
      <translation>Fiscal data operator</translation>
    </message>
    <message>
      <source>Последнее соединение с ОФД</source>
      <translation>Last connection to the operator</translation>
    </message>
    <message>
      <source>Количество неотправленных документов</source>
      <translation>Documents not sent</translation>
    </message>
    <message>
      <source>Ошибки сети</source>
      <translation>Network errors</translation>
    </message>
    <message>
      <source>Ошибки ОФД</source>
      <translation>Operator errors</translation>
    </message>
    <message>
      <source>Ошибки ФН</source>
      <translation>Fiscal drive errors</translation>
    </message>
    <message>
      <source>Проверьте кассу</source>
      <translation>Check the register</translation>
    </message>
    <message>
      <source>Открыта</source>
      <translation>Open</translation>
    </message>
    <message>
      <source>Закрыта</source>
      <translation>Closed</translation>
    </message>
    <message>
      <source>Смена истекла</source>
      <translation>Shift expired</translation>
    </message>
    <message>
      <source>Подключен</source>
      <translation>Connected</translation>
    </message>
    <message>
      <source>Не подключен</source>
      <translation>Not connected</translation>
    </message>
    <message>
      <source>Открыть смену</source>
      <translation>Open the shift</translation>
    </message>
    <message>
      <source>Закрыть смену</source>
      <translation>Close the shift</translation>
    </message>
    <message>
      <source>Диагностика ОФД</source>
      <translation>Operator diagnostics</translation>
    </message>
    <message>
      <source>X-отчет</source>
      <translation>X report</translation>
    </message>
    <message>
      <source>Массовые операции</source>
      <translation>Batch operations</translation>
    </message>
    <message>
      <source>Синхронизировать время</source>
      <translation>Synchronise the clock</translation>
    </message>
  </context>
  <context>
    <name>PrinterDelegate</name>
    <message>
      <source>ККТ</source>
      <translation>Register</translation>
    </message>
    <message>
      <source>Системный принтер</source>
      <translation>System printer</translation>
    </message>
    <message>
      <source>Открыть денежный ящик</source>
      <translation>Open the cash drawer</translation>
    </message>
  </context>
  <context>
    <name>KktTaskManagerWidget</name>
    <message>
      <source>Выберите, есть ли документ на кассе</source>
      <translation>Choose whether the register has the document</translation>
    </message>
    <message>
      <source>Диспетчер команд</source>
      <translation>Task manager</translation>
    </message>
    <message>
      <source>Дата и время</source>
      <translation>Date and time</translation>
    </message>
    <message>
      <source>Имя ККТ</source>
      <translation>Register</translation>
    </message>
    <message>
      <source>Задача</source>
      <translation>Task</translation>
    </message>
    <message>
      <source>Статус</source>
      <translation>Status</translation>
    </message>
    <message>
      <source>Отменить задание</source>
      <translation>Cancel the task</translation>
    </message>
    <message>
      <source>Задание не будет отправлено в ККТ. Причина отмены останется в журнале.</source>
      <translation>The task will not be sent to the register. The reason for cancelling stays in the journal.</translation>
    </message>
    <message>
      <source>Причина отмены</source>
      <translation>Reason for cancelling</translation>
    </message>
    <message>
      <source>Укажите причину отмены</source>
      <translation>Give the reason for cancelling</translation>
    </message>
    <message>
      <source>Назад</source>
      <translation>Back</translation>
    </message>
    <message>
      <source>Проверено</source>
      <translation>Checked</translation>
    </message>
    <message>
      <source>Что показывает касса? Решение и причина останутся в журнале.</source>
      <translation>What does the register show? The decision and the reason stay in the journal.</translation>
    </message>
    <message>
      <source>Причина</source>
      <translation>Reason</translation>
    </message>
    <message>
      <source>Укажите причину</source>
      <translation>Give the reason</translation>
    </message>
    <message>
      <source>Документ на кассе есть</source>
      <translation>The document is on the register</translation>
    </message>
    <message>
      <source>Документа на кассе нет</source>
      <translation>The document is not on the register</translation>
    </message>
  </context>
  <context>
    <name>DeviceSearchView</name>
    <message>
      <source>Поиск оборудования</source>
      <translation>Device search</translation>
    </message>
    <message>
      <source>Включите поиск, чтобы подключить оборудование поблизости</source>
      <translation>Turn the search on to connect equipment nearby</translation>
    </message>
    <message>
      <source>Убедитесь, что на оборудовании, которое вы хотите подключить, включен режим сопряжения  </source>
      <translation>Make sure the equipment you want to connect is in pairing mode  </translation>
    </message>
  </context>
  <context>
    <name>ReceiptItemDelegate</name>
    <message>
      <source>Отмена</source>
      <translation>Cancelled</translation>
    </message>
    <message>
      <source>Завершить</source>
      <translation>Finish</translation>
    </message>
    <message>
      <source>Готовить</source>
      <translation>Cook</translation>
    </message>
  </context>
  <context>
    <name>OrderDelegateHeader</name>
    <message>
      <source>%1 стол</source>
      <translation>table %1</translation>
    </message>
    <message>
      <source>персоны</source>
      <translation>persons</translation>
    </message>
  </context>
  <context>
    <name>OrderDelegate</name>
    <message>
      <source>Не готовится</source>
      <translation>Waiting</translation>
    </message>
    <message>
      <source>Готовится</source>
      <translation>Cooking</translation>
    </message>
    <message>
      <source>Готово</source>
      <translation>Ready</translation>
    </message>
    <message>
      <source>Собрать</source>
      <translation>Pack</translation>
    </message>
    <message>
      <source>Выдать</source>
      <translation>Hand over</translation>
    </message>
  </context>
  <context>
    <name>DepartamentDelegate</name>
    <message>
      <source>Не готовится</source>
      <translation>Waiting</translation>
    </message>
    <message>
      <source>Готовится</source>
      <translation>Cooking</translation>
    </message>
    <message>
      <source>Готово</source>
      <translation>Ready</translation>
    </message>
    <message>
      <source>Нет блюд</source>
      <translation>No dishes</translation>
    </message>
  </context>
  <context>
    <name>OrderReceiptItemDelegate</name>
    <message>
      <source>Отмена</source>
      <translation>Cancelled</translation>
    </message>
  </context>
  <context>
    <name>DepartamentReceiptItemDelegate</name>
    <message>
      <source>Отмена</source>
      <translation>Cancelled</translation>
    </message>
  </context>
  <context>
    <name>ReceiptItemsPage</name>
    <message>
      <source>Закрыть</source>
      <translation>Close</translation>
    </message>
    <message>
      <source>Нет блюд в работе</source>
      <translation>No dishes in work</translation>
    </message>
  </context>
  <context>
    <name>OrdersPage</name>
    <message>
      <source>Нет заказов</source>
      <translation>No orders</translation>
    </message>
  </context>
  <context>
    <name>DepartamentPage</name>
    <message>
      <source>Нет цехов для этого терминала</source>
      <translation>No departments for this terminal</translation>
    </message>
  </context>
  <context>
    <name>KktTaskDelegate</name>
    <message>
      <source>Решение</source>
      <translation>Decision</translation>
    </message>
    <message>
      <source>Проверил</source>
      <translation>Checked by</translation>
    </message>
    <message>
      <source>Да</source>
      <translation>Yes</translation>
    </message>
    <message>
      <source>Нет</source>
      <translation>No</translation>
    </message>
    <message>
      <source>Заводской номер ККТ</source>
      <translation>Register serial number</translation>
    </message>
    <message>
      <source>Номер фискального накопителя</source>
      <translation>Fiscal storage number</translation>
    </message>
    <message>
      <source>Версия фискального накопителя</source>
      <translation>Fiscal storage version</translation>
    </message>
    <message>
      <source>Версия конфигурации ККТ</source>
      <translation>Register configuration version</translation>
    </message>
    <message>
      <source>Версия ФФД</source>
      <translation>Fiscal document format version</translation>
    </message>
    <message>
      <source>Версия ФФД фискального накопителя</source>
      <translation>Fiscal storage document format version</translation>
    </message>
    <message>
      <source>Количество проведенных регистраций</source>
      <translation>Registrations made</translation>
    </message>
    <message>
      <source>Количество оставшихся регистраций</source>
      <translation>Registrations left</translation>
    </message>
    <message>
      <source>Срок действия фискального накопителя</source>
      <translation>Fiscal storage valid until</translation>
    </message>
    <message>
      <source>Регистрационный номер</source>
      <translation>Registration number</translation>
    </message>
    <message>
      <source>Состояние смены</source>
      <translation>Shift state</translation>
    </message>
    <message>
      <source>ОФД</source>
      <translation>Fiscal data operator</translation>
    </message>
    <message>
      <source>Количество неотправленных ФД</source>
      <translation>Fiscal documents not sent</translation>
    </message>
    <message>
      <source>Номер первого неотправленного ФД</source>
      <translation>First unsent fiscal document number</translation>
    </message>
    <message>
      <source>Дата и время первого неотправленного ФД</source>
      <translation>Date and time of the first unsent fiscal document</translation>
    </message>
    <message>
      <source>Дата и время последнего успешного соединения с ОФД</source>
      <translation>Date and time of the last successful connection to the operator</translation>
    </message>
    <message>
      <source>Дата и время последнего успешного обновления ключей</source>
      <translation>Date and time of the last successful key update</translation>
    </message>
    <message>
      <source>Контейнер для отправки пуст</source>
      <translation>Sending container is empty</translation>
    </message>
    <message>
      <source>Номер ФД, на котором произошла ошибка</source>
      <translation>Fiscal document number of the error</translation>
    </message>
    <message>
      <source>Команда ФН, на которой произошла ошибка</source>
      <translation>Fiscal storage command of the error</translation>
    </message>
    <message>
      <source>Ошибки сети</source>
      <translation>Network errors</translation>
    </message>
    <message>
      <source>Фискальный накопитель</source>
      <translation>Fiscal storage</translation>
    </message>
    <message>
      <source>Описание</source>
      <translation>Description</translation>
    </message>
    <message>
      <source>Фискальные данные</source>
      <translation>Fiscal data</translation>
    </message>
    <message>
      <source>Дата и время документа</source>
      <translation>Document date and time</translation>
    </message>
    <message>
      <source>Номер чека за смену</source>
      <translation>Receipt number in the shift</translation>
    </message>
    <message>
      <source>Сайт ФНС</source>
      <translation>Tax service site</translation>
    </message>
    <message>
      <source>Последний документ</source>
      <translation>Last document</translation>
    </message>
    <message>
      <source>Открытый документ</source>
      <translation>Open document</translation>
    </message>
    <message>
      <source>Состояние</source>
      <translation>State</translation>
    </message>
    <message>
      <source>Предупреждения</source>
      <translation>Warnings</translation>
    </message>
    <message>
      <source>Ошибки</source>
      <translation>Errors</translation>
    </message>
    <message>
      <source>ККТ</source>
      <translation>Register</translation>
    </message>
    <message>
      <source>Организация</source>
      <translation>Organisation</translation>
    </message>
    <message>
      <source>Системы налогообложения</source>
      <translation>Taxation systems</translation>
    </message>
    <message>
      <source>Версия</source>
      <translation>Version</translation>
    </message>
    <message>
      <source>X-отчет</source>
      <translation>X report</translation>
    </message>
    <message>
      <source>Открытие денежного ящика</source>
      <translation>Opening the cash drawer</translation>
    </message>
    <message>
      <source>Запрос последнего документа</source>
      <translation>Last document query</translation>
    </message>
    <message>
      <source>Проверка КМ</source>
      <translation>Marking code check</translation>
    </message>
    <message>
      <source>Приём КМ</source>
      <translation>Marking code acceptance</translation>
    </message>
    <message>
      <source>Получение регистрационных данных</source>
      <translation>Registration data</translation>
    </message>
    <message>
      <source>Тип</source>
      <translation>Type</translation>
    </message>
    <message>
      <source>Кассир</source>
      <translation>Cashier</translation>
    </message>
    <message>
      <source>Имя</source>
      <translation>Name</translation>
    </message>
    <message>
      <source>ИНН</source>
      <translation>Taxpayer number</translation>
    </message>
    <message>
      <source>Сумма</source>
      <translation>Sum</translation>
    </message>
    <message>
      <source>Итого</source>
      <translation>Total</translation>
    </message>
    <message>
      <source>Позиции</source>
      <translation>Items</translation>
    </message>
    <message>
      <source>Оплаты</source>
      <translation>Payments</translation>
    </message>
    <message>
      <source>Количество</source>
      <translation>Quantity</translation>
    </message>
    <message>
      <source>Цена</source>
      <translation>Price</translation>
    </message>
    <message>
      <source>Система налогообложения</source>
      <translation>Taxation system</translation>
    </message>
    <message>
      <source>Номер смены</source>
      <translation>Shift number</translation>
    </message>
    <message>
      <source>Номер фискального документа</source>
      <translation>Fiscal document number</translation>
    </message>
    <message>
      <source>Фискальный признак</source>
      <translation>Fiscal sign</translation>
    </message>
    <message>
      <source>Текст</source>
      <translation>Text</translation>
    </message>
    <message>
      <source>Служебное задание</source>
      <translation>Service task</translation>
    </message>
    <message>
      <source>Выполнена</source>
      <translation>Done</translation>
    </message>
    <message>
      <source>Не выполнена</source>
      <translation>Not done</translation>
    </message>
    <message>
      <source>Проверьте кассу</source>
      <translation>Check the register</translation>
    </message>
    <message>
      <source>Повторить</source>
      <translation>Repeat</translation>
    </message>
    <message>
      <source>Открытие смены</source>
      <translation>Shift opening</translation>
    </message>
    <message>
      <source>Закрытие смены</source>
      <translation>Shift closing</translation>
    </message>
    <message>
      <source>Запрос состояния ККТ</source>
      <translation>Register status request</translation>
    </message>
    <message>
      <source>Установка даты и времени</source>
      <translation>Date and time setting</translation>
    </message>
    <message>
      <source>Внесение наличных</source>
      <translation>Cash deposit</translation>
    </message>
    <message>
      <source>Изъятие наличных</source>
      <translation>Cash withdrawal</translation>
    </message>
    <message>
      <source>Чек прихода</source>
      <translation>Sale receipt</translation>
    </message>
    <message>
      <source>Чек возврата прихода</source>
      <translation>Sale return receipt</translation>
    </message>
    <message>
      <source>Чек расхода</source>
      <translation>Purchase receipt</translation>
    </message>
    <message>
      <source>Чек возврата расхода</source>
      <translation>Purchase return receipt</translation>
    </message>
    <message>
      <source>Начать проверку КМ</source>
      <translation>Start marking code check</translation>
    </message>
    <message>
      <source>Получить результат проверки КМ</source>
      <translation>Get marking code check result</translation>
    </message>
    <message>
      <source>Принять реализацию КМ</source>
      <translation>Accept marking code sale</translation>
    </message>
    <message>
      <source>Отказаться от реализации КМ</source>
      <translation>Decline marking code sale</translation>
    </message>
    <message>
      <source>Очистить таблицу проверенных КМ ФН-М</source>
      <translation>Clear checked marking codes of the FN-M</translation>
    </message>
    <message>
      <source>Прервать проверку КМ</source>
      <translation>Cancel marking code check</translation>
    </message>
    <message>
      <source>Нефискальная печать</source>
      <translation>Non-fiscal printing</translation>
    </message>
    <message>
      <source>Получение информации о кассе</source>
      <translation>Register information</translation>
    </message>
    <message>
      <source>Получение информации об ОФД</source>
      <translation>Fiscal data operator information</translation>
    </message>
    <message>
      <source>Получение информации о ФН</source>
      <translation>Fiscal drive information</translation>
    </message>
    <message>
      <source>В очереди</source>
      <translation>Queued</translation>
    </message>
    <message>
      <source>Отменить</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>Код ошибки</source>
      <translation>Error code</translation>
    </message>
    <message>
      <source>Ошибка</source>
      <translation>Error</translation>
    </message>
    <message>
      <source>Команда</source>
      <translation>Command</translation>
    </message>
    <message>
      <source>Ответ</source>
      <translation>Answer</translation>
    </message>
    <message>
      <source>Проверено</source>
      <translation>Checked</translation>
    </message>
  </context>
  <context>
    <name>ReceiptItemRecipe</name>
    <message>
      <source>Название</source>
      <translation>Name</translation>
    </message>
    <message>
      <source>Количество</source>
      <translation>Quantity</translation>
    </message>
    <message>
      <source>Брутто</source>
      <translation>Gross</translation>
    </message>
    <message>
      <source>Нетто</source>
      <translation>Net</translation>
    </message>
    <message>
      <source>Выход</source>
      <translation>Yield</translation>
    </message>
    <message>
      <source>Потери
(хол. обработка)</source>
      <translation>Loss
(cold processing)</translation>
    </message>
    <message>
      <source>Потери
(гор. обработка)</source>
      <translation>Loss
(hot processing)</translation>
    </message>
    <message>
      <source>Минимальное производство</source>
      <translation>Minimum batch</translation>
    </message>
    <message>
      <source>Шаг доп. производства</source>
      <translation>Extra batch step</translation>
    </message>
    <message>
      <source>Описание производства:</source>
      <translation>How to prepare:</translation>
    </message>
  </context>
  <context>
    <name>KktsDiagnosticsView</name>
    <message>
      <source>Диагностика ОФД</source>
      <translation>Operator diagnostics</translation>
    </message>
    <message>
      <source>Количество неотправленных ФД</source>
      <translation>Documents not sent</translation>
    </message>
    <message>
      <source>Номер первого неотправленного ФД</source>
      <translation>First unsent document number</translation>
    </message>
    <message>
      <source>Ошибка сети</source>
      <translation>Network error</translation>
    </message>
    <message>
      <source>Код ошибки сети</source>
      <translation>Network error code</translation>
    </message>
    <message>
      <source>Ошибка ОФД</source>
      <translation>Operator error</translation>
    </message>
    <message>
      <source>Код ошибки ОФД</source>
      <translation>Operator error code</translation>
    </message>
    <message>
      <source>Ошибка фискального накопителя</source>
      <translation>Fiscal drive error</translation>
    </message>
    <message>
      <source>Код ошибки фискального накопителя</source>
      <translation>Fiscal drive error code</translation>
    </message>
    <message>
      <source>Номер ФД, на котором произошла ошибка</source>
      <translation>Document number of the error</translation>
    </message>
    <message>
      <source>Команда ФН, на которой произошла ошибка</source>
      <translation>Fiscal drive command of the error</translation>
    </message>
    <message>
      <source>Контейнер для отправки пуст</source>
      <translation>Nothing left to send</translation>
    </message>
    <message>
      <source>Да</source>
      <translation>Yes</translation>
    </message>
    <message>
      <source>Нет</source>
      <translation>No</translation>
    </message>
    <message>
      <source>Дата и время первого неотправленного ФД</source>
      <translation>First unsent document date and time</translation>
    </message>
    <message>
      <source>Дата и время последнего успешного соединения с ОФД</source>
      <translation>Last successful connection to the operator</translation>
    </message>
    <message>
      <source>Дата и время последнего успешного обновления ключей</source>
      <translation>Last successful key update</translation>
    </message>
  </context>
  <context>
    <name>SecretMenuDialog</name>
    <message>
      <source>Неправильный пароль</source>
      <translation>Wrong password</translation>
    </message>
    <message>
      <source>Отмена</source>
      <translation>Cancel</translation>
    </message>
    <message>
      <source>Использовать https</source>
      <translation>Use https</translation>
    </message>
    <message>
      <source>Игнорировать ошибки ssl</source>
      <translation>Ignore ssl errors</translation>
    </message>
    <message>
      <source>Отрпавляемые логи</source>
      <translation>Logs sent</translation>
    </message>
    <message>
      <source>Удалить БД</source>
      <translation>Remove the database</translation>
    </message>
    <message>
      <source>Применить</source>
      <translation>Apply</translation>
    </message>
  </context>
  <context>
    <name>StatusConnectPopup</name>
    <message>
      <source>Нет связи с облаком</source>
      <translation>No connection to the cloud</translation>
    </message>
    <message>
      <source>Нет связи с облаком с %1</source>
      <translation>No connection to the cloud since %1</translation>
    </message>
    <message>
      <source>Ошибок подряд: %1, с %2</source>
      <translation>Errors in a row: %1, since %2</translation>
    </message>
    <message>
      <source>Статус соединения с облаком:</source>
      <translation>Cloud connection:</translation>
    </message>
    <message>
      <source>Всего несинхронизировано операций:</source>
      <translation>Operations not synchronised:</translation>
    </message>
    <message>
      <source>Последняя синхронизация:</source>
      <translation>Last sync:</translation>
    </message>
    <message>
      <source>Локальный статус соединения (%1)</source>
      <translation>Local connection (%1)</translation>
    </message>
  </context>
  <context>
    <name>IPage</name>
    <message>
      <source>Техническая поддержка</source>
      <translation>Technical support</translation>
    </message>
    <message>
      <source>Настройки</source>
      <translation>Settings</translation>
    </message>
  </context>
  <context>
    <name>RecipePage</name>
    <message>
      <source>Технологическая карта</source>
      <translation>Recipe card</translation>
    </message>
    <message>
      <source>Комментарий:</source>
      <translation>Comment:</translation>
    </message>
    <message>
      <source>Модификаторы:</source>
      <translation>Modifiers:</translation>
    </message>
  </context>
  <context>
    <name>HeaderWidget</name>
    <message>
      <source>Цеха</source>
      <translation>Departments</translation>
    </message>
    <message>
      <source>Заказы</source>
      <translation>Orders</translation>
    </message>
    <message>
      <source>Блюда</source>
      <translation>Dishes</translation>
    </message>
    <message>
      <source>стр %1/%2</source>
      <translation>p. %1/%2</translation>
    </message>
  </context>
  <context>
    <name>SupportWidget</name>
    <message>
      <source>Продолжить (%1)</source>
      <translation>Continue (%1)</translation>
    </message>
    <message>
      <source>Техническая поддержка</source>
      <translation>Technical support</translation>
    </message>
    <message>
      <source>Удалять данные можно только по рекомендации технической поддержки</source>
      <translation>Remove the data only when technical support advises it</translation>
    </message>
    <message>
      <source>Вы уверены что хотите продолжить?</source>
      <translation>Are you sure you want to continue?</translation>
    </message>
    <message>
      <source>Продолжить</source>
      <translation>Continue</translation>
    </message>
  </context>
  <context>
    <name>Kkt::BaseFactory</name>
    <message>
      <source>Не удалось установить соединение с ККТ "%1" и прочитать настройки</source>
      <translation>Could not connect to the register "%1" and read its settings</translation>
    </message>
    <message>
      <source>Проверьте соединение</source>
      <translation>Check the connection</translation>
    </message>
  </context>
  <context>
    <name>Printing::BasePrintFactory</name>
    <message>
      <source>"%1" произошла ошибка: %2</source>
      <translation>"%1": an error occurred: %2</translation>
    </message>
    <message>
      <source>Неизвестный тип устройства</source>
      <translation>Unknown device type</translation>
    </message>
    <message>
      <source>Устройство не найдено</source>
      <translation>Device not found</translation>
    </message>
  </context>
  <context>
    <name>Printing::BasePrintSettings</name>
    <message>
      <source>Имя не может быть пустым</source>
      <translation>The name cannot be empty</translation>
    </message>
    <message>
      <source>Имя уже занято</source>
      <translation>The name is already taken</translation>
    </message>
    <message>
      <source>Выберите ККТ</source>
      <translation>Select a register</translation>
    </message>
    <message>
      <source>Выберите принтер</source>
      <translation>Select a printer</translation>
    </message>
    <message>
      <source>Принтер</source>
      <comment>a new printer's name</comment>
      <translation>Printer</translation>
    </message>
  </context>
  <context>
    <name>Kkt::BaseSettings</name>
    <message>
      <source>Имя длиннее %1 символов</source>
      <translation>The name is longer than %1 characters</translation>
    </message>
    <message>
      <source>Имя не может быть пустым</source>
      <translation>The name cannot be empty</translation>
    </message>
    <message>
      <source>Имя уже занято</source>
      <translation>The name is already taken</translation>
    </message>
    <message>
      <source>Необходимо указать юр.лицо</source>
      <translation>Select a legal entity</translation>
    </message>
    <message>
      <source>Юр.лицо уже занято</source>
      <translation>The legal entity is already taken</translation>
    </message>
    <message>
      <source>ККТ</source>
      <comment>a new register's name</comment>
      <translation>Register</translation>
    </message>
  </context>
  <context>
    <name>Printing::BluetoothPrinterLink</name>
    <message>
      <source>Принтер %1: %2</source>
      <translation>Printer %1: %2</translation>
    </message>
    <message>
      <source>Принтер %1 разорвал соединение</source>
      <translation>Printer %1 closed the connection</translation>
    </message>
    <message>
      <source>Bluetooth недоступен на этом устройстве</source>
      <translation>Bluetooth is not available on this device</translation>
    </message>
    <message>
      <source>Не задан MAC-адрес принтера</source>
      <translation>The printer's MAC address is not set</translation>
    </message>
  </context>
  <context>
    <name>Kkt::IDevice</name>
    <message>
      <source>Задание не отправлено на ККТ %1: его состояние не удалось сохранить</source>
      <translation>The task was not sent to the register %1: its state could not be saved</translation>
    </message>
  </context>
  <context>
    <name>Mitsu::IDriver</name>
    <message>
      <source>Связь с кассой прервана</source>
      <translation>The connection to the register was lost</translation>
    </message>
    <message>
      <source>Касса прислала непонятный ответ</source>
      <translation>The register sent a reply that cannot be read</translation>
    </message>
    <message>
      <source>Касса закрыла соединение, не ответив</source>
      <translation>The register closed the connection without replying</translation>
    </message>
    <message>
      <source>Касса закрыла соединение, не дослав ответ</source>
      <translation>The register closed the connection before the end of its reply</translation>
    </message>
    <message>
      <source>Касса не ответила вовремя</source>
      <translation>The register did not reply in time</translation>
    </message>
    <message>
      <source>Касса не дослала ответ вовремя</source>
      <translation>The register did not finish its reply in time</translation>
    </message>
    <message>
      <source>Касса прислала слишком длинный ответ</source>
      <translation>The register sent a reply that is too long</translation>
    </message>
    <message>
      <source>Не удалось отправить</source>
      <translation>Could not send</translation>
    </message>
    <message>
      <source>Истек таймаут</source>
      <translation>Timed out</translation>
    </message>
  </context>
  <context>
    <name>Printing::JobSender</name>
    <message>
      <source>Принтер %1 не ответил за %2 мс</source>
      <translation>Printer %1 did not answer within %2 ms</translation>
    </message>
    <message>
      <source>Принтер %1 не ответил на запрос состояния</source>
      <translation>Printer %1 did not answer the status request</translation>
    </message>
    <message>
      <source>Принтер %1 перестал принимать данные</source>
      <translation>Printer %1 stopped taking data</translation>
    </message>
    <message>
      <source>Принтер %1 разорвал соединение</source>
      <translation>Printer %1 closed the connection</translation>
    </message>
    <message>
      <source>Не удалось передать данные принтеру %1: %2</source>
      <translation>Could not send the data to printer %1: %2</translation>
    </message>
    <message>
      <source>Принтер %1 не в сети (нет бумаги, открыта крышка или ошибка)</source>
      <translation>Printer %1 is offline (out of paper, cover open or an error)</translation>
    </message>
  </context>
  <context>
    <name>Kassatka::KktDevice</name>
    <message>
      <source>Касса не ответила</source>
      <translation>The register did not reply</translation>
    </message>
    <message>
      <source>Ответ кассы не удалось прочитать</source>
      <translation>The register's reply could not be read</translation>
    </message>
    <message>
      <source>ККТ не готов, возможно не заданы настройки</source>
      <translation>The register is not ready: its settings may be missing</translation>
    </message>
    <message>
      <source>Касса не сообщила фискальные данные чека</source>
      <translation>The register did not report the receipt's fiscal data</translation>
    </message>
    <message>
      <source>Ответ кассы не получен, документ мог быть проведён: проверьте кассу (%1)</source>
      <translation>No reply from the register, the document may have gone through: check the register (%1)</translation>
    </message>
  </context>
  <context>
    <name>Mitsu::KktDevice</name>
    <message>
      <source>Связь с кассой прервана</source>
      <translation>The connection to the register was lost</translation>
    </message>
    <message>
      <source>Касса провела документ, но её ответ не получен: не повторяйте его (%1)</source>
      <translation>The register completed the document, but its reply was lost: do not repeat it (%1)</translation>
    </message>
    <message>
      <source>Ответ кассы не получен, документ мог быть проведён: проверьте кассу (%1)</source>
      <translation>No reply from the register, the document may have gone through: check the register (%1)</translation>
    </message>
    <message>
      <source>Нет кодов маркировки для приёмки</source>
      <translation>No marking codes to accept</translation>
    </message>
    <message>
      <source>ККТ не готов, возможно не заданы настройки</source>
      <translation>The register is not ready: its settings may be missing</translation>
    </message>
  </context>
  <context>
    <name>Orbek::KktDevice</name>
    <message>
      <source>Драйвер ККТ не принял настройки: %1</source>
      <translation>The register driver refused the settings: %1</translation>
    </message>
    <message>
      <source>Задание не выполнено драйвером ККТ</source>
      <translation>The register driver did not run the task</translation>
    </message>
    <message>
      <source>Нет кодов маркировки для приёма</source>
      <translation>No marking codes to accept</translation>
    </message>
    <message>
      <source>Чек найден закрытым только после сбоя его закрытия, последний документ кассы мог быть сделан для другой продажи: проверьте кассу</source>
      <translation>The receipt was found closed only after its close failed, the register's last document may have been made for another sale: check the register</translation>
    </message>
  </context>
  <context>
    <name>Kkt::KktFactory</name>
    <message>
      <source>Текущий пользователь</source>
      <translation>Current user</translation>
    </message>
  </context>
  <context>
    <name>Kkt::KktSettings</name>
    <message>
      <source>Текущий пользователь</source>
      <translation>Current user</translation>
    </message>
  </context>
  <context>
    <name>RRElectro::KktDeviceMembers</name>
    <message>
      <source>ККТ «РР-Электро» не печатает штрихкод этого типа (%1)</source>
      <translation>The RR-Electro register does not print barcodes of this type (%1)</translation>
    </message>
    <message>
      <source>Сумма чека больше допустимой</source>
      <translation>The receipt total is over the limit</translation>
    </message>
  </context>
  <context>
    <name>OrbekKkt_Driver</name>
    <message>
      <source>Задание не выполнено: драйвер ККТ остановлен</source>
      <translation>The task was not run: the register driver was stopped</translation>
    </message>
    <message>
      <source>Вызов драйвера ККТ завершился ошибкой</source>
      <translation>The register driver call failed</translation>
    </message>
    <message>
      <source>выполнение задачи отменено, ККТ занят</source>
      <translation>the task was cancelled, the register is busy</translation>
    </message>
  </context>
  <context>
    <name>LogService</name>
    <message>
      <source>Не удалось отправить логи: %1</source>
      <translation>Could not send the logs: %1</translation>
    </message>
  </context>
  <context>
    <name>KktPrintingShared::QtSerialPort</name>
    <message>
      <source>Порт %1 не открыт</source>
      <translation>Port %1 is not open</translation>
    </message>
  </context>
  <context>
    <name>RRElectroDriver</name>
    <message>
      <source>Драйвер ККТ не вернул ответ</source>
      <translation>The register driver returned no reply</translation>
    </message>
    <message>
      <source>Ответ драйвера ККТ не является JSON: %1 (%2)</source>
      <translation>The register driver's reply is not JSON: %1 (%2)</translation>
    </message>
  </context>
  <context>
    <name>Printing::KktPrinter</name>
    <message>
      <source>ККТ для печати не найдена</source>
      <translation>The register to print on is not found</translation>
    </message>
    <message>
      <source>Неизвестный режим печати "%1"</source>
      <translation>Unknown print mode "%1"</translation>
    </message>
  </context>
  <context>
    <name>Printing::SPosPrinter</name>
    <message>
      <source>Неизвестный режим печати "%1"</source>
      <translation>Unknown print mode "%1"</translation>
    </message>
    <message>
      <source>Не удалось подготовить документ к печати</source>
      <translation>Could not prepare the document for printing</translation>
    </message>
    <message>
      <source>Не удалось открыть денежный ящик: %1</source>
      <translation>Could not open the cash drawer: %1</translation>
    </message>
  </context>
  <context>
    <name>Printing::SystemPrinter</name>
    <message>
      <source>Не удалось напечатать документ</source>
      <translation>Could not print the document</translation>
    </message>
  </context>
  <context>
    <name>Printing::TcpPrinterLink</name>
    <message>
      <source>Принтер %1 разорвал соединение</source>
      <translation>Printer %1 closed the connection</translation>
    </message>
    <message>
      <source>Не задан адрес принтера</source>
      <translation>The printer address is not set</translation>
    </message>
    <message>
      <source>Ошибка связи с принтером %1: %2</source>
      <translation>Connection error with printer %1: %2</translation>
    </message>
  </context>
  <context>
    <name>UserAccessService</name>
    <message>
      <source>Доступ запрещен</source>
      <translation>Access denied</translation>
    </message>
    <message>
      <source>Доступ не определен</source>
      <translation>Access rights are not set</translation>
    </message>
  </context>
  <context>
    <name>WebSocketClient</name>
    <message>
      <source>Превышено время ожидание подключения к:</source>
      <translation>Timed out connecting to:</translation>
    </message>
  </context>
  <context>
    <name>Printing::ZplPrinter</name>
    <message>
      <source>Документ нельзя напечатать на принтере этикеток</source>
      <translation>This document cannot be printed on a label printer</translation>
    </message>
  </context>
  <context>
    <name>KktPrintingShared::AddressCheck</name>
    <message>
      <source>целое число от 0 до %1</source>
      <translation>a whole number from 0 to %1</translation>
    </message>
    <message>
      <source>число от 1 до 65535</source>
      <translation>a number from 1 to 65535</translation>
    </message>
    <message>
      <source>Укажите IP адрес или имя хоста</source>
      <translation>Enter an IP address or a host name</translation>
    </message>
    <message>
      <source>http:// или https:// и хост, например http://192.168.1.20:8080</source>
      <translation>http:// or https:// and a host, for example http://192.168.1.20:8080</translation>
    </message>
    <message>
      <source>порт в адресе: число от 1 до 65535</source>
      <translation>the port in the address: a number from 1 to 65535</translation>
    </message>
    <message>
      <source>Настройка %1 не прочитана: %2</source>
      <translation>The setting %1 cannot be read: %2</translation>
    </message>
  </context>
</TS>
