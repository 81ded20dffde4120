-- Schema of the stand-in business server. Applied at every start; every statement is idempotent.
-- Money is held in integer paise, GST rates in basis points (1800 = 18 %).
-- Date-times are text "yyyy-MM-dd HH:mm:ss" in local time unless a client sent its own text.

-- Lowest application version allowed to run, per package name.
CREATE TABLE IF NOT EXISTS app_versions (
  package_name TEXT PRIMARY KEY,
  min_version  TEXT NOT NULL
);

-- One row per shop; the branch code is the shop's public key.
-- GST applies to bills only while gst_status is 'Applicable'; its rate is SGST + CGST.
CREATE TABLE IF NOT EXISTS shops (
  branch_code  TEXT PRIMARY KEY,
  shop_name    TEXT NOT NULL,
  shop_logo    TEXT NOT NULL DEFAULT 'no_image.png',  -- file name in the user_logos folder
  address      TEXT NOT NULL DEFAULT '',
  area         TEXT NOT NULL DEFAULT '',
  city         TEXT NOT NULL DEFAULT '',
  contact      TEXT NOT NULL DEFAULT '',
  gst_no       TEXT NOT NULL DEFAULT '',
  gst_status   TEXT NOT NULL DEFAULT 'Not Applicable' CHECK (gst_status IN ('Applicable', 'Not Applicable')),
  sgst_rate_bp INTEGER NOT NULL DEFAULT 0 CHECK (sgst_rate_bp >= 0),
  cgst_rate_bp INTEGER NOT NULL DEFAULT 0 CHECK (cgst_rate_bp >= 0),
  created_at   TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS users (
  user_id       TEXT PRIMARY KEY,
  login_name    TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  branch_code   TEXT NOT NULL REFERENCES shops(branch_code),
  login_type    TEXT NOT NULL DEFAULT 'Standard',
  user_type     TEXT NOT NULL CHECK (user_type IN ('Owner', 'Employee')),
  status        TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'inactive')),
  user_name     TEXT NOT NULL DEFAULT '',
  mobile        TEXT NOT NULL DEFAULT '',
  email         TEXT NOT NULL DEFAULT '',
  gender        TEXT NOT NULL DEFAULT '',
  user_photo    TEXT NOT NULL DEFAULT 'no_image.png',  -- file name in the user_photos folder
  regis_date    TEXT NOT NULL,
  UNIQUE (branch_code, login_name)
);

-- The device of each user's latest login; re-authentication compares against it.
CREATE TABLE IF NOT EXISTS user_devices (
  user_id         TEXT PRIMARY KEY REFERENCES users(user_id) ON DELETE CASCADE,
  device_id       TEXT NOT NULL,
  device_name     TEXT NOT NULL DEFAULT '',
  manufacturer    TEXT NOT NULL DEFAULT '',
  model           TEXT NOT NULL DEFAULT '',
  android_version TEXT NOT NULL DEFAULT '',
  api_version     TEXT NOT NULL DEFAULT '',
  ip_address      TEXT NOT NULL DEFAULT '',
  signed_in       INTEGER NOT NULL DEFAULT 1,  -- 0 after a logout
  updated_at      TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS sessions (
  session_id            INTEGER PRIMARY KEY,
  user_id               TEXT NOT NULL REFERENCES users(user_id) ON DELETE CASCADE,
  device_id             TEXT NOT NULL,
  login_datetime        TEXT NOT NULL,
  last_heartbeat        TEXT,
  heartbeat_device_name TEXT,
  heartbeat_model       TEXT,
  ended_at              TEXT,   -- end of session (the app closed); a later heartbeat reopens it
  logout_datetime       TEXT    -- explicit logout; final
);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user_id, session_id);

CREATE TABLE IF NOT EXISTS push_tokens (
  fcm_user_type TEXT NOT NULL,
  fcm_user_id   TEXT NOT NULL,
  fcm_token     TEXT NOT NULL,
  platform      TEXT NOT NULL DEFAULT '',
  app_id        TEXT NOT NULL DEFAULT '',
  package_name  TEXT NOT NULL DEFAULT '',
  device_id     TEXT NOT NULL DEFAULT '',
  updated_at    TEXT NOT NULL,
  PRIMARY KEY (fcm_user_type, fcm_user_id, fcm_token)
);

-- Self-registrations waiting for the shop's follow-up; the 22 fields as sent.
CREATE TABLE IF NOT EXISTS registrations (
  registration_id INTEGER PRIMARY KEY,
  uname           TEXT NOT NULL,
  shopname        TEXT NOT NULL,
  mobileno        TEXT NOT NULL,
  email_id        TEXT NOT NULL,
  logname         TEXT NOT NULL,
  user_type       TEXT NOT NULL CHECK (user_type IN ('Owner', 'Employee')),
  branch_code     TEXT NOT NULL DEFAULT '',
  usergender      TEXT NOT NULL,
  state           TEXT NOT NULL DEFAULT '',
  city            TEXT NOT NULL DEFAULT '',
  area            TEXT NOT NULL,
  pin             TEXT NOT NULL,
  refer_user_id   TEXT NOT NULL,
  device_id       TEXT NOT NULL DEFAULT '',
  device_name     TEXT NOT NULL DEFAULT '',
  manufacturer    TEXT NOT NULL DEFAULT '',
  model           TEXT NOT NULL DEFAULT '',
  android_version TEXT NOT NULL DEFAULT '',
  api_version     TEXT NOT NULL DEFAULT '',
  ip_address      TEXT NOT NULL DEFAULT '',
  regretted       TEXT NOT NULL DEFAULT '',
  edition_name    TEXT NOT NULL DEFAULT '',
  status          TEXT NOT NULL DEFAULT 'pending',
  created_at      TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS registrations_by_login ON registrations(branch_code, logname);

CREATE TABLE IF NOT EXISTS clients (
  client_id   INTEGER PRIMARY KEY,
  branch_code TEXT NOT NULL REFERENCES shops(branch_code),
  c_name      TEXT NOT NULL,
  mobile      TEXT NOT NULL,   -- ten digits
  address     TEXT NOT NULL DEFAULT '',
  pending_paise INTEGER NOT NULL DEFAULT 0 CHECK (pending_paise >= 0),  -- opening dues (balance: client_balances)
  advance_paise INTEGER NOT NULL DEFAULT 0 CHECK (advance_paise >= 0),  -- opening advance (balance: client_balances)
  created_at  TEXT NOT NULL,
  UNIQUE (branch_code, mobile)
);

-- The rest of a client's record as the client forms keep it; one row per
-- client, made with the client or on its first edit. Dates as typed (d-M-yyyy).
CREATE INDEX IF NOT EXISTS clients_by_mobile ON clients(mobile);
-- A shop's clients in the order they came (the client list) without sorting them first.
CREATE INDEX IF NOT EXISTS clients_by_branch ON clients(branch_code);

CREATE TABLE IF NOT EXISTS client_details (
  client_id    INTEGER PRIMARY KEY REFERENCES clients(client_id),
  country_code TEXT NOT NULL DEFAULT '',
  mobile2      TEXT NOT NULL DEFAULT '',
  email        TEXT NOT NULL DEFAULT '',
  gender       TEXT NOT NULL DEFAULT '',
  state        TEXT NOT NULL DEFAULT '',
  city         TEXT NOT NULL DEFAULT '',
  dob          TEXT NOT NULL DEFAULT '',
  anniversary  TEXT NOT NULL DEFAULT '',
  country      TEXT NOT NULL DEFAULT '',
  area         TEXT NOT NULL DEFAULT '',
  houseno      TEXT NOT NULL DEFAULT '',
  aptname      TEXT NOT NULL DEFAULT '',
  buildno      TEXT NOT NULL DEFAULT '',
  nearby       TEXT NOT NULL DEFAULT '',
  street       TEXT NOT NULL DEFAULT '',
  landmark     TEXT NOT NULL DEFAULT '',
  pin          TEXT NOT NULL DEFAULT '',
  gst_no       TEXT NOT NULL DEFAULT '',
  updated_by   TEXT NOT NULL DEFAULT '',
  updated_at   TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS cloths (
  cloth_id    INTEGER PRIMARY KEY,
  branch_code TEXT NOT NULL REFERENCES shops(branch_code),
  cloth_name  TEXT NOT NULL,
  sort_order  INTEGER NOT NULL DEFAULT 0,
  UNIQUE (branch_code, cloth_name)
);

-- Rate of a cloth per bill kind; a cloth without a row has no rate.
CREATE TABLE IF NOT EXISTS cloth_rates (
  cloth_id         INTEGER PRIMARY KEY REFERENCES cloths(cloth_id) ON DELETE CASCADE,
  wash_rate_paise  INTEGER NOT NULL DEFAULT 0 CHECK (wash_rate_paise >= 0),
  dc_rate_paise    INTEGER NOT NULL DEFAULT 0 CHECK (dc_rate_paise >= 0),
  press_rate_paise INTEGER NOT NULL DEFAULT 0 CHECK (press_rate_paise >= 0),
  other_rate_paise INTEGER NOT NULL DEFAULT 0 CHECK (other_rate_paise >= 0)
);

-- Days from bill date to delivery, per bill kind.
CREATE TABLE IF NOT EXISTS delivery_days (
  branch_code TEXT PRIMARY KEY REFERENCES shops(branch_code),
  washing     INTEGER NOT NULL DEFAULT 0,
  dryclean    INTEGER NOT NULL DEFAULT 0,
  press       INTEGER NOT NULL DEFAULT 0,
  other       INTEGER NOT NULL DEFAULT 0
);

-- Work types per bill kind (prefix dc, press, wash, job); shared by all shops.
CREATE TABLE IF NOT EXISTS work_types (
  work_type_id INTEGER PRIMARY KEY,
  kind         TEXT NOT NULL CHECK (kind IN ('dc', 'press', 'wash', 'job')),
  type_name    TEXT NOT NULL,
  color        TEXT NOT NULL DEFAULT '',
  icon_url     TEXT NOT NULL DEFAULT '',
  sort_order   INTEGER NOT NULL DEFAULT 0,
  UNIQUE (kind, type_name)
);

-- Last bill serial per branch and fiscal year ("2024-25").
CREATE TABLE IF NOT EXISTS bill_serials (
  branch_code TEXT NOT NULL REFERENCES shops(branch_code),
  fiscal_year TEXT NOT NULL,
  last_serial INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (branch_code, fiscal_year)
);

CREATE TABLE IF NOT EXISTS bills (
  bill_id           INTEGER PRIMARY KEY,
  bill_no           TEXT NOT NULL UNIQUE,   -- "<branch>/<fiscal year>/<serial>"
  branch_code       TEXT NOT NULL REFERENCES shops(branch_code),
  fiscal_year       TEXT NOT NULL,
  serial            INTEGER NOT NULL,
  bill_type         TEXT NOT NULL CHECK (bill_type IN ('Dry Clean', 'Press', 'Washing', 'Other')),
  client_id         INTEGER REFERENCES clients(client_id),
  client_name       TEXT NOT NULL,
  whatsapp_no       TEXT NOT NULL,
  client_mobile     TEXT NOT NULL DEFAULT '',
  user_id           TEXT NOT NULL REFERENCES users(user_id),
  bill_date         TEXT NOT NULL,   -- yyyy-MM-dd
  bill_time         TEXT NOT NULL,   -- HH:mm:ss
  deliv_date        TEXT NOT NULL,   -- yyyy-MM-dd
  booking_no        TEXT NOT NULL DEFAULT '',
  from_booking      INTEGER NOT NULL DEFAULT 0,
  work_status       TEXT NOT NULL DEFAULT 'In Process',
  tot_qty           REAL NOT NULL DEFAULT 0,
  bill_amt_paise    INTEGER NOT NULL DEFAULT 0,
  tot_gst_rate_bp   INTEGER NOT NULL DEFAULT 0,
  tot_gst_amt_paise INTEGER NOT NULL DEFAULT 0,
  grand_amt_paise   INTEGER NOT NULL DEFAULT 0,
  created_at        TEXT NOT NULL,
  void_reason       TEXT NOT NULL DEFAULT '',
  delivered_at      TEXT NOT NULL DEFAULT '',   -- yyyy-MM-dd HH:mm:ss
  deliv_qty         REAL NOT NULL DEFAULT 0,    -- pieces handed over so far
  UNIQUE (branch_code, fiscal_year, serial)
);

-- Every change of a bill's work status, made in the transaction that changes it.
CREATE TABLE IF NOT EXISTS bill_status_changes (
  change_id   INTEGER PRIMARY KEY,
  bill_id     INTEGER NOT NULL REFERENCES bills(bill_id) ON DELETE CASCADE,
  from_status TEXT NOT NULL,
  to_status   TEXT NOT NULL,
  user_id     TEXT NOT NULL,
  changed_at  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS bills_by_branch_date ON bills(branch_code, bill_date);
-- The bill reports' order (day, time, bill id) read from an index, not sorted: a big shop's week
-- is 100,000 bills.
CREATE INDEX IF NOT EXISTS bills_by_branch_day_time ON bills(branch_code, bill_date, bill_time);
CREATE INDEX IF NOT EXISTS bill_status_changes_by_bill ON bill_status_changes(bill_id);

CREATE TABLE IF NOT EXISTS bill_items (
  bill_item_no  INTEGER PRIMARY KEY,
  bill_id       INTEGER NOT NULL REFERENCES bills(bill_id) ON DELETE CASCADE,
  cloth_name    TEXT NOT NULL,
  work_type     TEXT NOT NULL,
  qty           REAL NOT NULL CHECK (qty > 0),
  rate_text     TEXT NOT NULL DEFAULT '',  -- the rate as listed ("12.50", "1.005"): exact, two decimals at least
  rate_paise    INTEGER NOT NULL CHECK (rate_paise >= 0),  -- the rate rounded to paise
  -- qty x rate on the exact values, rounded half away from zero to paise
  amount_paise  INTEGER NOT NULL CHECK (amount_paise >= 0),
  delivered_qty REAL NOT NULL DEFAULT 0,
  created_at    TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS bill_items_by_bill ON bill_items(bill_id);

-- Customer bookings. A bill made from a booking links both ways (bills.booking_no, bookings.bill_id).
CREATE TABLE IF NOT EXISTS bookings (
  booking_id    INTEGER PRIMARY KEY,
  booking_no    TEXT NOT NULL UNIQUE,
  branch_code   TEXT NOT NULL REFERENCES shops(branch_code),
  client_name   TEXT NOT NULL DEFAULT '',
  client_mobile TEXT NOT NULL DEFAULT '',
  service_type  TEXT NOT NULL DEFAULT '',
  status        TEXT NOT NULL DEFAULT 'Pending',
  bill_id       INTEGER REFERENCES bills(bill_id),
  bill_no       TEXT NOT NULL DEFAULT '',
  created_at    TEXT NOT NULL,
  client_id        INTEGER REFERENCES clients(client_id),
  billing_required TEXT NOT NULL DEFAULT '',      -- "Yes" once billed, "No" when recorded without a bill
  payable_paise    INTEGER,                       -- a booking without a bill: what the client pays
  quantity         INTEGER,                       -- a booking without a bill: the pieces in process
  pickup_date      TEXT NOT NULL DEFAULT '',      -- yyyy-MM-dd
  pickup_time      TEXT NOT NULL DEFAULT '',      -- HH:mm:ss
  void_reason      TEXT NOT NULL DEFAULT '',
  delivered_at     TEXT NOT NULL DEFAULT '',      -- yyyy-MM-dd HH:mm:ss
  -- How the detail answer writes its parts: 'object', 'list' (each part a one-element array),
  -- 'text' (each part as JSON text) or 'missing' (no parts but the booking): the shapes the
  -- real server is known to send, kept per booking so the demo shows each.
  answer_shape     TEXT NOT NULL DEFAULT 'object' CHECK (answer_shape IN ('object', 'list', 'text', 'missing'))
);

-- The services of a booking with their pieces ordered and handed over: the booking's delivered
-- pieces are these items' deliv_qty, kept nowhere else (routes/booking_flow.h moves them).
CREATE TABLE IF NOT EXISTS booking_items (
  item_id      INTEGER PRIMARY KEY,
  booking_id   INTEGER NOT NULL REFERENCES bookings(booking_id) ON DELETE CASCADE,
  service_type TEXT NOT NULL,
  quantity     INTEGER NOT NULL CHECK (quantity >= 0),
  deliv_qty    INTEGER NOT NULL DEFAULT 0 CHECK (deliv_qty >= 0 AND deliv_qty <= quantity)
);

CREATE INDEX IF NOT EXISTS booking_items_by_booking ON booking_items(booking_id, item_id);
CREATE INDEX IF NOT EXISTS bookings_by_branch ON bookings(branch_code, created_at);
-- The booking search reads a branch's bookings in the order it answers: by the sort's key, then
-- by creation time, then by booking id (the id comes with every index), one index per sort and
-- direction, so that SQLite never sorts a big shop's bookings itself.
CREATE INDEX IF NOT EXISTS bookings_by_branch_newest ON bookings(branch_code, created_at DESC);
CREATE INDEX IF NOT EXISTS bookings_by_branch_pickup ON bookings(branch_code, pickup_date, created_at);
CREATE INDEX IF NOT EXISTS bookings_by_branch_pickup_desc ON bookings(branch_code, pickup_date DESC, created_at);
-- By status with every column the search's filters and first bookings read but the text and billing
-- ones: the search's count by status reads this index alone.
DROP INDEX IF EXISTS bookings_by_branch_status;
CREATE INDEX IF NOT EXISTS bookings_by_branch_status_days ON bookings(branch_code, status, created_at, pickup_date, service_type);
CREATE INDEX IF NOT EXISTS bookings_by_branch_status_desc ON bookings(branch_code, status DESC, created_at);
CREATE INDEX IF NOT EXISTS bookings_by_bill ON bookings(bill_id);

-- Every change of a booking's status, made in the transaction that changes it.
CREATE TABLE IF NOT EXISTS booking_status_changes (
  change_id   INTEGER PRIMARY KEY,
  booking_id  INTEGER NOT NULL REFERENCES bookings(booking_id) ON DELETE CASCADE,
  from_status TEXT NOT NULL,
  to_status   TEXT NOT NULL,
  user_id     TEXT NOT NULL,
  changed_at  TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS booking_status_changes_by_booking ON booking_status_changes(booking_id);

-- Each hand-over of pieces left after a delivery, of a bill or of a booking's service, and the
-- employee who gave them out: written with the delivered quantity it adds.
CREATE TABLE IF NOT EXISTS delivery_events (
  event_id     INTEGER PRIMARY KEY,
  branch_code  TEXT NOT NULL REFERENCES shops(branch_code),
  bill_id      INTEGER REFERENCES bills(bill_id) ON DELETE CASCADE,
  booking_id   INTEGER REFERENCES bookings(booking_id) ON DELETE CASCADE,
  service_type TEXT NOT NULL,
  qty          REAL NOT NULL CHECK (qty > 0),
  user_id      TEXT NOT NULL,
  delivered_at TEXT NOT NULL   -- yyyy-MM-dd HH:mm:ss
);
CREATE INDEX IF NOT EXISTS delivery_events_by_day ON delivery_events(branch_code, delivered_at);

-- An employee's access flags (1 allowed, 0 not); no row: the owner has set none.
CREATE TABLE IF NOT EXISTS employee_permissions (
  user_id            TEXT PRIMARY KEY REFERENCES users(user_id) ON DELETE CASCADE,
  branch_code        TEXT NOT NULL REFERENCES shops(branch_code),
  can_manage_clients INTEGER NOT NULL DEFAULT 0 CHECK (can_manage_clients IN (0, 1)),
  can_billing        INTEGER NOT NULL DEFAULT 0 CHECK (can_billing IN (0, 1)),
  can_search         INTEGER NOT NULL DEFAULT 0 CHECK (can_search IN (0, 1)),
  can_payments       INTEGER NOT NULL DEFAULT 0 CHECK (can_payments IN (0, 1)),
  can_reports        INTEGER NOT NULL DEFAULT 0 CHECK (can_reports IN (0, 1)),
  can_settings       INTEGER NOT NULL DEFAULT 0 CHECK (can_settings IN (0, 1)),
  updated_at         TEXT NOT NULL
);

-- Broadcast messages. Scope 'all': every shop's dashboard; 'branch': the dashboards of
-- to_user_branch_code; 'user': the one user to_user_id of that branch; 'customers': a shop's
-- notice to its customers' booking app, never shown on a dashboard.
CREATE TABLE IF NOT EXISTS broadcasts (
  id                  INTEGER PRIMARY KEY,
  target_scope        TEXT NOT NULL CHECK (target_scope IN ('all', 'branch', 'user', 'customers')),
  to_user_branch_code TEXT,
  to_user_id          TEXT,
  title               TEXT NOT NULL DEFAULT '',
  message             TEXT NOT NULL,
  start_at            TEXT NOT NULL,   -- yyyy-MM-dd HH:mm:ss, local time
  end_at              TEXT NOT NULL,
  is_active           INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
  created_by          TEXT NOT NULL DEFAULT '',
  created_at          TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS broadcasts_by_scope ON broadcasts(target_scope, to_user_branch_code, start_at);
CREATE INDEX IF NOT EXISTS broadcasts_by_start ON broadcasts(is_active, start_at);

-- Notifications per receiver (receiver_type 'shop': receiver_id is a branch code).
CREATE TABLE IF NOT EXISTS notifications (
  notif_id      INTEGER PRIMARY KEY,
  receiver_type TEXT NOT NULL,
  receiver_id   TEXT NOT NULL,
  title         TEXT NOT NULL DEFAULT '',
  body          TEXT NOT NULL DEFAULT '',
  noti_type     TEXT NOT NULL DEFAULT '',
  booking_no    TEXT NOT NULL DEFAULT '',
  created_at    TEXT NOT NULL,
  read_at       TEXT             -- NULL while unread
);
CREATE INDEX IF NOT EXISTS notifications_by_receiver ON notifications(receiver_type, receiver_id, read_at);
-- A receiver's unread ones newest first, read from the index, not sorted.
CREATE INDEX IF NOT EXISTS notifications_unread_by_time ON notifications(receiver_type, receiver_id, read_at, created_at);

-- A shop's weekly timing: clock times "HH:mm:ss" ('' for no lunch break), working days as the
-- owner sent them, joined with ",".
CREATE TABLE IF NOT EXISTS shop_timing (
  branch_code  TEXT PRIMARY KEY REFERENCES shops(branch_code),
  open_time    TEXT NOT NULL,
  close_time   TEXT NOT NULL,
  lunch_start  TEXT NOT NULL DEFAULT '',
  lunch_end    TEXT NOT NULL DEFAULT '',
  working_days TEXT NOT NULL,
  updated_at   TEXT NOT NULL
);

-- A shop's holidays, one per day.
CREATE TABLE IF NOT EXISTS shop_holidays (
  id           INTEGER PRIMARY KEY,
  branch_code  TEXT NOT NULL REFERENCES shops(branch_code),
  holiday_name TEXT NOT NULL,
  holiday_date TEXT NOT NULL,   -- yyyy-MM-dd
  created_at   TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS shop_holidays_by_branch ON shop_holidays(branch_code, holiday_date);

-- Temporary closures: whole days, the first and the last included (yyyy-MM-dd).
CREATE TABLE IF NOT EXISTS shop_closures (
  id          INTEGER PRIMARY KEY,
  branch_code TEXT NOT NULL REFERENCES shops(branch_code),
  reason      TEXT NOT NULL,
  first_day   TEXT NOT NULL,
  last_day    TEXT NOT NULL,
  created_at  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS shop_closures_by_branch ON shop_closures(branch_code, first_day);
-- The business profile's fields beyond those the shop's own row keeps (name, area, city, logo).
CREATE TABLE IF NOT EXISTS shop_profiles (
  branch_code TEXT PRIMARY KEY REFERENCES shops(branch_code),
  mobile2     TEXT NOT NULL DEFAULT '',
  mobile3     TEXT NOT NULL DEFAULT '',
  area_code   TEXT NOT NULL DEFAULT '',
  landline    TEXT NOT NULL DEFAULT '',
  state       TEXT NOT NULL DEFAULT '',
  shop_no     TEXT NOT NULL DEFAULT '',
  apartment   TEXT NOT NULL DEFAULT '',
  building    TEXT NOT NULL DEFAULT '',
  nearby      TEXT NOT NULL DEFAULT '',
  street      TEXT NOT NULL DEFAULT '',
  landmark    TEXT NOT NULL DEFAULT '',
  pin_code    TEXT NOT NULL DEFAULT ''
);

-- The personal profile's fields beyond the user's own row (name, gender, photo).
CREATE TABLE IF NOT EXISTS user_profiles (
  user_id      TEXT PRIMARY KEY REFERENCES users(user_id) ON DELETE CASCADE,
  zav_link     TEXT NOT NULL DEFAULT '',
  country_code TEXT NOT NULL DEFAULT ''
);
-- The client ledger: every movement of a client's money, one row per event (a bill delivered with
-- its payment, a booking delivered without a bill, dues paid, an advance taken). A client's dues
-- and advance are the opening figures of clients.pending_paise / advance_paise plus the sums of
-- this ledger's deltas: the view client_balances is their one definition. Money received is
-- paid_paise, by mode (mop) and day (entry_date); the money reports read it from here.
CREATE TABLE IF NOT EXISTS client_ledger (
  entry_id            INTEGER PRIMARY KEY,
  branch_code         TEXT NOT NULL REFERENCES shops(branch_code),
  client_id           INTEGER REFERENCES clients(client_id),  -- NULL: a bill of no known client
  kind                TEXT NOT NULL CHECK (kind IN ('bill_delivery', 'booking_delivery', 'dues', 'advance')),
  bill_id             INTEGER REFERENCES bills(bill_id),
  booking_no          TEXT NOT NULL DEFAULT '',
  charge_paise        INTEGER NOT NULL DEFAULT 0 CHECK (charge_paise >= 0),  -- what the event bills the client
  paid_paise          INTEGER NOT NULL DEFAULT 0 CHECK (paid_paise >= 0),    -- money received now
  mop                 TEXT NOT NULL DEFAULT '',
  pending_delta_paise INTEGER NOT NULL DEFAULT 0,
  advance_delta_paise INTEGER NOT NULL DEFAULT 0,
  request_id          TEXT,            -- a delivery's request id: a repeat records nothing
  user_id             TEXT NOT NULL,
  entry_date          TEXT NOT NULL,   -- yyyy-MM-dd
  entry_time          TEXT NOT NULL,   -- HH:mm:ss
  created_at          TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS client_ledger_by_request ON client_ledger(request_id) WHERE request_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS client_ledger_by_day ON client_ledger(branch_code, entry_date);
CREATE INDEX IF NOT EXISTS client_ledger_by_client ON client_ledger(client_id);
CREATE INDEX IF NOT EXISTS client_ledger_by_bill ON client_ledger(bill_id, entry_id);
CREATE INDEX IF NOT EXISTS client_ledger_by_booking ON client_ledger(booking_no, kind);

CREATE VIEW IF NOT EXISTS client_balances AS
  SELECT c.client_id, c.branch_code,
         c.pending_paise + COALESCE((SELECT SUM(l.pending_delta_paise) FROM client_ledger l WHERE l.client_id = c.client_id), 0)
           AS pending_paise,
         c.advance_paise + COALESCE((SELECT SUM(l.advance_delta_paise) FROM client_ledger l WHERE l.client_id = c.client_id), 0)
           AS advance_paise
  FROM clients c;

-- A shop's names of expenses, in the shop's order, and its daily expenses.
CREATE TABLE IF NOT EXISTS expense_names (
  name_id     INTEGER PRIMARY KEY,
  branch_code TEXT NOT NULL REFERENCES shops(branch_code),
  exp_name    TEXT NOT NULL,
  sort_order  INTEGER NOT NULL DEFAULT 0,
  UNIQUE (branch_code, exp_name)
);

-- One row per expense; money spent on a day is Σ amount_paise by exp_date (the money reports' figure).
CREATE TABLE IF NOT EXISTS daily_expenses (
  exp_no       INTEGER PRIMARY KEY,
  branch_code  TEXT NOT NULL REFERENCES shops(branch_code),
  exp_date     TEXT NOT NULL,   -- yyyy-MM-dd
  exp_time     TEXT NOT NULL,   -- HH:mm:ss
  exp_name     TEXT NOT NULL,
  exp_descrp   TEXT NOT NULL DEFAULT '',
  amount_paise INTEGER NOT NULL CHECK (amount_paise > 0),
  user_id      TEXT NOT NULL,
  created_at   TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS daily_expenses_by_day ON daily_expenses(branch_code, exp_date);
-- Suggestions sent to the maker from a shop's contact page.
CREATE TABLE IF NOT EXISTS suggestions (
  id          INTEGER PRIMARY KEY,
  user_id     TEXT NOT NULL,
  user_name   TEXT NOT NULL DEFAULT '',
  subject     TEXT NOT NULL,
  priority    TEXT NOT NULL,
  suggestion  TEXT NOT NULL,
  created_at  TEXT NOT NULL
);

-- Support tickets raised by a shop user (source type 'shop', source id the user id) and the
-- notes of their conversation. A ticket answers only to its own source and branch.
CREATE TABLE IF NOT EXISTS support_tickets (
  ticket_id    INTEGER PRIMARY KEY,
  ticket_no    TEXT NOT NULL DEFAULT '',
  source_type  TEXT NOT NULL,
  source_id    TEXT NOT NULL,
  source_name  TEXT NOT NULL DEFAULT '',
  branch_code  TEXT NOT NULL,
  subject      TEXT NOT NULL,
  message      TEXT NOT NULL,
  status       TEXT NOT NULL DEFAULT 'New' CHECK (status IN ('New', 'In Progress', 'Closed')),
  priority     TEXT NOT NULL DEFAULT 'Medium',
  created_at   TEXT NOT NULL,
  updated_at   TEXT NOT NULL,
  closed_at    TEXT,
  closed_by    TEXT
);
CREATE INDEX IF NOT EXISTS support_tickets_by_source ON support_tickets(source_type, source_id, branch_code);

CREATE TABLE IF NOT EXISTS support_ticket_notes (
  note_id      INTEGER PRIMARY KEY,
  ticket_id    INTEGER NOT NULL REFERENCES support_tickets(ticket_id),
  note         TEXT NOT NULL,
  is_internal  INTEGER NOT NULL DEFAULT 0 CHECK (is_internal IN (0, 1)),
  created_by   TEXT NOT NULL DEFAULT '',
  created_at   TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS support_ticket_notes_by_ticket ON support_ticket_notes(ticket_id, note_id);
