-- The whole current schema of the local store, for a store without any
-- recorded migration. One statement per table, in the order of creation;
-- every statement leaves an existing table as it is.

CREATE TABLE IF NOT EXISTS config (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL,
    updated_at INTEGER,
    UNIQUE ("key" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS sync (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uuid TEXT NOT NULL,
    entity_uuid TEXT NOT NULL,
    name TEXT NOT NULL,
    body TEXT NOT NULL,
    is_sync NUMERIC NOT NULL,
    updated_by INTEGER,
    updated_at INTEGER,
    origin TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS migrations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS chz_logs (
    req_id TEXT PRIMARY KEY,
    req_timestamp TEXT NOT NULL,
    code TEXT NOT NULL,
    inst TEXT,
    version TEXT,
    is_sync INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS user_general (
    id INTEGER,
    firstname TEXT,
    lastname TEXT,
    patronymic TEXT,
    pin TEXT,
    role_description TEXT,
    access TEXT,
    email TEXT,
    phone_number TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    is_active BOOLEAN,
    inn TEXT,
    tip_code TEXT,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS client (
    id INTEGER,
    uuid TEXT NOT NULL,
    is_active INTEGER NOT NULL,
    firstname TEXT,
    lastname TEXT,
    patronymic TEXT,
    phone_number TEXT,
    is_male INTEGER NOT NULL,
    comment TEXT,
    bonus_balance INTEGER,
    total_spent INTEGER,
    date_birth TEXT,
    email TEXT,
    card_number TEXT,
    discount_id INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS menu_category (
    id INTEGER,
    uuid TEXT NOT NULL,
    parent_id TEXT,
    name TEXT NOT NULL,
    image TEXT,
    icon TEXT,
    icon_color TEXT,
    background_color TEXT,
    sort_position TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS menu (
    id INTEGER,
    uuid TEXT NOT NULL,
    category_id INTEGER,
    department_id INTEGER,
    name TEXT NOT NULL,
    vat TEXT,
    taxation TEXT,
    price NUMERIC NOT NULL,
    min_price NUMERIC,
    is_bulk BOOLEAN NOT NULL,
    is_active BOOLEAN NOT NULL,
    is_free_price BOOLEAN NOT NULL,
    is_mod BOOLEAN,
    is_favorite BOOLEAN,
    is_stopped BOOLEAN,
    stopped_comment BOOLEAN,
    sort_position INTEGER NOT NULL,
    image TEXT,
    icon TEXT,
    icon_color TEXT,
    background_color TEXT,
    protein NUMERIC,
    fat NUMERIC,
    carbohydrate NUMERIC,
    kilocalories NUMERIC,
    description TEXT,
    compound TEXT,
    allergens TEXT,
    nomenclature_id INTEGER,
    favorite_by INTEGER,
    favorite_at INTEGER,
    stopped_by INTEGER,
    stopped_at INTEGER,
    max_discount_percent REAL,
    max_expense_bonus_percent REAL,
    max_replenishment_bonus_percent REAL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    measurement TEXT,
    measurement_code TEXT,
    legal_entity_uuid TEXT,
    kkt_payment_object_id INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS recipe_change (
    id INTEGER,
    uuid TEXT,
    recipe_change_group_id INTEGER,
    nomenclature_id INTEGER,
    nomenclature_recipe_id INTEGER,
    is_active BOOLEAN,
    is_required BOOLEAN,
    is_multiple BOOLEAN,
    max_steps INTEGER,
    name TEXT,
    type TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS receipt_item_recipe_change (
    id INTEGER,
    uuid TEXT,
    receipt_item_uuid TEXT,
    removed_nomenclature_uuid TEXT,
    removed_nomenclature_recipe_uuid TEXT,
    is_removed BOOLEAN DEFAULT 0,
    step_quantity NUMERIC,
    recipe_change_to_id INTEGER,
    price INTEGER,
    base_price INTEGER,
    discount_amount INTEGER,
    discount_receipt_amount INTEGER,
    quantity NUMERIC,
    total INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS recipe_change_to (
    id INTEGER,
    recipe_change_id INTEGER,
    nomenclature_id INTEGER,
    nomenclature_recipe_id INTEGER,
    price INTEGER,
    step_quantity NUMERIC,
    step_max INTEGER,
    step_min INTEGER,
    is_sub_free BOOLEAN,
    is_active BOOLEAN,
    by_writeoff BOOLEAN,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS recipe_change_to_size (
    id INTEGER,
    recipe_change_to_id INTEGER,
    recipe_size_id INTEGER,
    price INTEGER,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS recipe_size (
    id INTEGER,
    name TEXT,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS nomenclature (
    id INTEGER,
    uuid TEXT,
    category_id INTEGER,
    type TEXT,
    name TEXT,
    default_quantity_gross INTEGER,
    default_quantity_net INTEGER,
    default_quantity INTEGER,
    default_quantity_writeoff INTEGER,
    default_cold_percent INTEGER,
    default_hot_percent INTEGER,
    protein NUMERIC,
    fat NUMERIC,
    carbohydrate NUMERIC,
    kilocalories NUMERIC,
    description TEXT,
    compound TEXT,
    allergens TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    base_price INTEGER,
    measurement TEXT,
    measurement_code TEXT,
    image TEXT,
    sale_specification TEXT,
    scale_name TEXT,
    scale_value INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS recipe (
    id INTEGER,
    uuid TEXT,
    nomenclature_id INTEGER,
    is_default BOOL,
    name TEXT,
    recipe_size_id INTEGER,
    price INTEGER,
    quantity NUMERIC,
    is_active BOOL,
    active_from NUMERIC,
    active_to NUMERIC,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    min_quantity_in NUMERIC,
    quantity_in NUMERIC,
    step_quantity_in NUMERIC,
    process_description TEXT,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS recipe_item (
    id INTEGER,
    recipe_id INTEGER,
    nomenclature_id INTEGER,
    nomenclature_recipe_id INTEGER,
    quantity_writeoff NUMERIC,
    quantity_gross NUMERIC,
    quantity_net NUMERIC,
    cold_percent NUMERIC,
    hot_percent NUMERIC,
    quantity NUMERIC,
    can_remove BOOLEAN DEFAULT 0,
    can_modified BOOL,
    min_quantity NUMERIC,
    max_quantity NUMERIC,
    prepare_description TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS recipe_change_group (
    id INTEGER,
    uuid TEXT,
    name TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS recipe_change_group_rule (
    id INTEGER,
    recipe_change_group_id INTEGER,
    include_menu_category_id INTEGER,
    include_menu_id INTEGER,
    exclude_menu_id INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS department (
    id INTEGER,
    name TEXT NOT NULL,
    color TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS shift (
    id INTEGER,
    uuid TEXT PRIMARY KEY,
    parent_uuid INTEGER,
    type TEXT NOT NULL,
    number INTEGER NOT NULL,
    user_id INTEGER,
    is_fiscal INTEGER,
    closed_comment TEXT,
    closed_amount INTEGER,
    created_by INTEGER,
    created_at INTEGER NOT NULL,
    created_comment TEXT,
    created_amount INTEGER,
    updated_at INTEGER,
    closed_at INTEGERR,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS shift_amount (
    id INTEGER,
    uuid TEXT PRIMARY KEY,
    shift_uuid TEXT,
    legal_entity_id INTEGER,
    type TEXT NOT NULL,
    amount INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS shift_transaction (
    id INTEGER,
    uuid TEXT PRIMARY KEY,
    shift_uuid TEXT NOT NULL,
    type TEXT NOT NULL,
    finance_category_id INTEGER,
    is_fiscal INTEGER,
    legal_entity_id INTEGER,
    payment_type_id INTEGER,
    amount INTEGER NOT NULL,
    comment TEXT,
    created_by INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER,
    deleted_at INTEGER,
    processed_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS finance_category (
    id INTEGER,
    parent_id INTEGER,
    name TEXT NOT NULL,
    is_active BOOLEAN,
    allow_replenishment BOOLEAN,
    allow_expense BOOLEAN,
    allow_transfer BOOLEAN,
    allow_in_terminal BOOLEAN,
    created_at INTEGER NOT NULL,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS receipt_fiscal (
    id INTEGER,
    uuid TEXT,
    receipt_uuid TEXT,
    receipt_manual_uuid TEXT,
    type TEXT,
    kkt_doc_number INTEGER,
    kkt_doc_sign TEXT,
    kkt_receipt_number INTEGER,
    kkt_total INTEGER,
    kkt_shift_number INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS receipt (
    id INTEGER,
    uuid TEXT NOT NULL,
    shift_uuid TEXT NOT NULL,
    order_uuid TEXT NOT NULL,
    legal_entity_uuid TEXT,
    taxation TEXT,
    type TEXT,
    is_fiscal INTEGER DEFAULT 0,
    is_printed INTEGER DEFAULT 0,
    is_paid INTEGER DEFAULT 0,
    waiting_correction INTEGER DEFAULT 0,
    total_amount INTEGER DEFAULT 0,
    reset_amount INTEGER DEFAULT 0,
    discount_id INTEGER,
    discount_amount INTEGER,
    discount_base_percent INTEGER,
    discount_base_sum INTEGER,
    created_by INTEGER,
    created_at INTEGER,
    closed_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS `order` (
    id INTEGER,
    uuid TEXT NOT NULL,
    shift_uuid TEXT,
    table_uuid TEXT,
    number TEXT,
    status TEXT DEFAULT 'created',
    source TEXT DEFAULT 'local',
    source_type TEXT DEFAULT 'self',
    is_closed INTEGER DEFAULT 0,
    is_shipped INTEGER DEFAULT 0,
    is_printed_predcheck INTEGER DEFAULT 0,
    is_delivery INTEGER DEFAULT 0,
    is_paid INTEGER DEFAULT 0,
    comment TEXT,
    client_uuid TEXT,
    number_guests INTEGER,
    discount_id INTEGER,
    discount_base_percent INTEGER,
    discount_base_sum INTEGER,
    created_by INTEGER,
    created_at INTEGER,
    closed_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS order_status (
    id INTEGER,
    name TEXT,
    title TEXT,
    color TEXT,
    is_active INTEGER DEFAULT 1,
    created_at INTEGER,
    updated_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS receipt_item (
    id INTEGER,
    uuid TEXT NOT NULL,
    receipt_uuid TEXT NOT NULL,
    return_uuid TEXT,
    nomenclature_uuid TEXT,
    menu_id INTEGER,
    recipe_id INTEGER,
    menu_price INTEGER DEFAULT 0,
    price INTEGER DEFAULT 0,
    recipe_price INTEGER DEFAULT 0,
    discount_id INTEGER,
    discount_amount INTEGER,
    discount_receipt INTEGER,
    quantity NUMERIC DEFAULT 1,
    expense_bonus INTEGER,
    total INTEGER DEFAULT 0,
    is_recipe_change BOOLEAN,
    is_writeoff BOOLEAN DEFAULT 0,
    comment TEXT,
    replenishment_bonus INTEGER,
    warehouse_writeoff_reason_uuid TEXT DEFAULT NULL,
    in_work BOOLEAN DEFAULT 0,
    status TEXT,
    markcode TEXT,
    rr_status TEXT,
    rr_description TEXT,
    lmchz_status TEXT,
    lmchz_description TEXT,
    oism_status TEXT,
    oism_description TEXT,
    egais_status TEXT,
    egais_description TEXT,
    tspiot_status TEXT,
    tspiot_description TEXT,
    discount_base_percent INTEGER,
    discount_base_sum INTEGER,
    created_at INTEGER,
    created_by INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS hall (
    id INTEGER,
    uuid TEXT,
    name TEXT NOT NULL,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS `table` (
    id INTEGER,
    uuid TEXT,
    hall_uuid TEXT,
    name TEXT NOT NULL,
    x NUMERIC NOT NULL,
    y NUMERIC NOT NULL,
    width NUMERIC NOT NULL,
    height NUMERIC NOT NULL,
    shape TEXT NOT NULL,
    max_guests INTEGER NOT NULL,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS payment_type (
    id INTEGER,
    type TEXT NOT NULL,
    name TEXT NOT NULL,
    is_fiscal INTEGER,
    is_active INTEGER,
    icon TEXT NOT NULL,
    image TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS receipt_payment (
    id INTEGER,
    uuid TEXT NOT NULL,
    payment_type_id INTEGER NOT NULL,
    receipt_uuid TEXT NOT NULL,
    amount INTEGER,
    system_uuid TEXT,
    slip_text TEXT,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS kkt_task (
    uuid TEXT PRIMARY KEY,
    kkt_uuid TEXT NOT NULL,
    kkt_name TEXT NOT NULL,
    name TEXT NOT NULL,
    body TEXT NOT NULL,
    answer TEXT DEFAULT '{}',
    error_code INTEGER,
    error_message TEXT,
    is_completed NUMERIC NOT NULL,
    completed_at INTEGER,
    created_by INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS barcode (
    id INTEGER,
    menu_id INTEGER,
    nomenclature_id INTEGER,
    barcode TEXT NOT NULL,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS kkt (
    uuid TEXT PRIMARY KEY,
    terminal_user_id INTEGER,
    type TEXT,
    name TEXT,
    data TEXT,
    configuration_version TEXT,
    serial_number TEXT,
    model_name TEXT,
    ffd_version TEXT,
    fn_version TEXT,
    fn_number TEXT,
    fn_validity_date TEXT,
    organization_name TEXT,
    organization_inn TEXT,
    organization_address TEXT,
    registration_number TEXT,
    ofd_name TEXT,
    taxation_types TEXT,
    last_success_connection_at INTEGER,
    not_sent_first_doc_number INTEGER,
    not_sent_count INTEGER,
    network_error TEXT,
    ofd_error TEXT,
    fn_error TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    legal_entity_id INTEGER,
    fiscal_user_id INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS printer (
    uuid TEXT PRIMARY KEY,
    terminal_user_id INTEGER,
    type TEXT,
    name TEXT,
    data TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS acquiring (
    uuid TEXT PRIMARY KEY,
    terminal_user_id INTEGER,
    name TEXT,
    type TEXT,
    data TEXT,
    payment_type_id INTEGER,
    legal_entity_id INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS scanner (
    uuid TEXT PRIMARY KEY,
    terminal_user_id INTEGER,
    type TEXT,
    name TEXT,
    data TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS scale (
    uuid TEXT PRIMARY KEY,
    terminal_user_id INTEGER,
    protocol TEXT,
    is_active INTEGER,
    is_auto_weight INTEGER,
    name TEXT,
    data TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS legal_entity (
    id INTEGER,
    uuid TEXT PRIMARY KEY,
    parent_id INTEGER,
    type TEXT,
    taxation TEXT,
    name TEXT,
    reverse_name TEXT,
    inn TEXT,
    kpp TEXT,
    legal_address TEXT,
    post_address TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS discount (
    id INTEGER,
    type TEXT NOT NULL,
    name TEXT NOT NULL,
    percent INTEGER NOT NULL,
    sum INTEGER NOT NULL,
    description TEXT,
    entity TEXT NOT NULL,
    entity_io_type TEXT NOT NULL,
    calc_type TEXT NOT NULL,
    for TEXT,
    is_active BOOLEAN DEFAULT FALSE,
    is_default BOOLEAN DEFAULT FALSE,
    is_steps BOOLEAN DEFAULT FALSE,
    birthday_bonus INTEGER,
    birthday_before_days INTEGER,
    birthday_after_days INTEGER,
    welcome_bonus INTEGER,
    bonus_expired_days INTEGER,
    schedule TEXT,
    maximum_payment_with_bonus TEXT,
    is_replenishment_with_expense_bonus BOOLEAN DEFAULT TRUE,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS discount_step (
    id INTEGER,
    discount_id INTEGER NOT NULL,
    step INTEGER,
    percent INTEGER,
    up_amount INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS kkt_payment_object (
    id INTEGER,
    system_code TEXT NOT NULL,
    system_name TEXT NOT NULL,
    name TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS tap (
    id INTEGER,
    name TEXT NOT NULL,
    created_by INTEGER,
    created_at TEXT,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS keg (
    id INTEGER,
    uuid TEXT NOT NULL,
    menu_id INTEGER,
    nomenclature_id INTEGER,
    quantity INTEGER,
    used_quantity INTEGER,
    tap_id INTEGER,
    markcode TEXT,
    rr_status TEXT,
    rr_description TEXT,
    produced_at INTEGER,
    opened_at INTEGER,
    expired_at INTEGER,
    rotted_at INTEGER,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS keg_action (
    id INTEGER,
    uuid TEXT NOT NULL,
    keg_uuid TEXT NOT NULL,
    quantity INTEGER,
    type TEXT NOT NULL,
    receipt_item_uuid TEXT,
    tap_id INTEGER,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS docs_in_box_marking (
    id TEXT PRIMARY KEY,
    name TEXT,
    gtin TEXT,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS docs_in_box (
    uuid TEXT PRIMARY KEY,
    operation TEXT,
    receipt_uuid TEXT,
    body TEXT,
    legal_entity_id INTEGER,
    nomenclature_id INTEGER,
    dxbx_item_uuid TEXT,
    receipt_item_uuid TEXT,
    receipt_identity_uuid TEXT,
    is_send BOOLEAN,
    answer TEXT,
    status TEXT,
    created_at TEXT,
    updated_at TEXT,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS order_delivery (
    id INTEGER,
    uuid TEXT,
    order_uuid TEXT,
    arrivement_date INTEGER,
    change INTEGER,
    additional_phone_numbers TEXT,
    client_name TEXT,
    phone_number TEXT,
    pickup_code TEXT,
    real_phone_number TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS order_screen_app (
    uuid TEXT PRIMARY KEY,
    name TEXT,
    data TEXT,
    terminal_user_id INTEGER,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS `promo_image` (
    uuid TEXT PRIMARY KEY,
    name TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    image TEXT NOT NULL,
    is_order_screen INTEGER DEFAULT 1,
    is_queue INTEGER DEFAULT 1,
    start_at TEXT,
    end_at TEXT,
    schedule TEXT,
    timeout INTEGER,
    created_by TEXT,
    created_at TEXT,
    updated_at TEXT,
    deleted_at TEXT,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS warehouse (
    id INTEGER,
    uuid TEXT,
    point_id INTEGER,
    is_active BOOLEAN,
    name TEXT,
    address TEXT,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS warehouse_remaining (
    id INTEGER,
    warehouse_id INTEGER,
    nomenclature_id INTEGER,
    recipe_id INTEGER,
    quantity NUMERIC,
    price NUMERIC,
    amount NUMERIC,
    critical_quantity NUMERIC,
    reserved_quantity NUMERIC,
    created_at INTEGER,
    updated_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS warehouse_writeoff_reason (
    id INTEGER,
    uuid TEXT,
    name TEXT,
    for_writeoff BOOLEAN DEFAULT 1,
    for_receipt_item BOOLEAN DEFAULT 0,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS http_sync (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uuid TEXT NOT NULL,
    entity_uuid TEXT NOT NULL,
    name TEXT NOT NULL,
    body TEXT NOT NULL,
    is_sync NUMERIC NOT NULL,
    updated_by INTEGER,
    updated_at INTEGER,
    attempts INTEGER NOT NULL DEFAULT 0,
    answer TEXT
);

CREATE TABLE IF NOT EXISTS nomenclature_category (
    id INTEGER,
    uuid TEXT,
    parent_id TEXT,
    name TEXT,
    image TEXT,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS nomenclature_packaging (
    id INTEGER,
    nomenclature_id INTEGER,
    name TEXT,
    multiplier NUMERIC,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("id" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS supplier (
    id INTEGER,
    uuid TEXT,
    name TEXT,
    balance NUMERIC,
    phone TEXT,
    inn TEXT,
    kpp TEXT,
    parent_id INTEGER,
    type TEXT,
    reverse_name TEXT,
    email TEXT,
    firstname TEXT,
    lastname TEXT,
    patronymic TEXT,
    legal_address TEXT,
    post_address TEXT,
    created_by INTEGER,
    created_at INTEGER,
    updated_at INTEGER,
    deleted_at INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS receipt_manual_item (
    id INTEGER,
    uuid TEXT,
    receipt_manual_uuid TEXT,
    nomenclature_uuid TEXT,
    name TEXT,
    price INTEGER,
    quantity INTEGER,
    total INTEGER,
    vat TEXT,
    created_by INTEGER,
    created_at TEXT,
    updated_at TEXT,
    deleted_at TEXT,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS receipt_manual (
    id INTEGER,
    uuid TEXT,
    shift_uuid TEXT,
    legal_entity_uuid TEXT,
    invoice_uuid TEXT,
    type TEXT,
    taxation TEXT,
    correction_type TEXT,
    correction_base_date TEXT,
    correction_base_number INTEGER,
    cash INTEGER,
    cashless INTEGER,
    other INTEGER,
    credit INTEGER,
    prepay INTEGER,
    total INTEGER,
    created_by INTEGER,
    created_at TEXT,
    updated_at TEXT,
    deleted_at TEXT,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS `table_booking` (
    uuid TEXT NOT NULL,
    order_uuid TEXT,
    number_guests INTEGER,
    start_at TEXT,
    end_at TEXT,
    min_order_amount INTEGER,
    phone_number TEXT,
    name TEXT,
    comment TEXT,
    created_by INTEGER,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS `table_booking_to_table` (
    uuid TEXT NOT NULL,
    table_booking_uuid TEXT,
    table_uuid TEXT,
    created_by INTEGER,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS receipt_item_status_at (
    id INTEGER,
    uuid TEXT,
    receipt_item_uuid TEXT,
    preparing_at INTEGER,
    ready_at INTEGER,
    created_by INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    UNIQUE ("uuid") ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS flow_commands_hash (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    flow_name TEXT NOT NULL,
    command_name TEXT NOT NULL,
    entity_uuid TEXT NOT NULL,
    flow_args TEXT NOT NULL,
    is_finished BOOLEAN DEFAULT FALSE,
    error_message TEXT,
    error_description TEXT
);

CREATE TABLE IF NOT EXISTS kkt_task_queue (
    uuid TEXT PRIMARY KEY,
    kkt_uuid TEXT NOT NULL,
    task TEXT NOT NULL,
    context TEXT,
    state INTEGER NOT NULL DEFAULT 0,
    journal_uuid TEXT,
    answer TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER,
    doc_before INTEGER,
    UNIQUE ("uuid" ASC) ON CONFLICT REPLACE
);

CREATE TABLE IF NOT EXISTS kkt_task_receipt (
    journal_uuid TEXT PRIMARY KEY,
    context TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
