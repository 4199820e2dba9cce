// The Docs tab's text, as data: the cards draw it and the search reads it, so what is
// found is what is shown. It states what this service does; where the desktop program,
// the staff page or the service differ from what a reader might expect of a phone app,
// the text says what happens here.
import type { DocSection, FactorRow } from "./types";

export const RECOMMENDATION_FACTORS: FactorRow[] = [
  {
    factor: "Availability — covers the whole shift",
    effect: "+35",
    notes: "an availability window on that day spans the shift's start to end",
  },
  {
    factor: "Availability — explicitly unavailable",
    effect: "−25",
    notes: "availability records exist but none covers the shift's day and time",
  },
  { factor: "Availability — no records", effect: "0", notes: "no availability defined" },
  { factor: "Skills — full match", effect: "+35", notes: "holds every skill the service type requires" },
  {
    factor: "Skills — partial match",
    effect: "+35 × matched ÷ required",
    notes: "for example 2 of 4 skills gives +17",
  },
  { factor: "Skills — missing", effect: "−15 per missing skill", notes: "adds to the partial-match bonus" },
  {
    factor: "Pay rate missing (skills required)",
    effect: "−100, kept out of the five",
    notes: "needs a pay rate for at least one required skill; only when the type requires skills",
  },
  {
    factor: "Scheduling conflict",
    effect: "−200, kept out of the five",
    notes: "another non-cancelled shift overlaps",
  },
  {
    factor: "Overtime — would exceed the weekly limit",
    effect: "−60",
    notes: "the shift would take the week's scheduled hours over the limit",
  },
  {
    factor: "Overtime — approaching (above 80 %)",
    effect: "−25",
    notes: "week's hours plus the shift exceed 80 % of the limit without breaching it",
  },
];

export const AGENT_FACTORS: FactorRow[] = [
  { factor: "Agent is running", effect: "stop", notes: "switching it off takes effect before the next run" },
  { factor: "Preview mode", effect: "no changes", notes: "on at hire; changes are listed as skipped" },
  { factor: "What it's allowed to do", effect: "narrows", notes: "an unticked tool is never offered" },
  {
    factor: "Scheduler permissions",
    effect: "narrows",
    notes: "what the scheduler role may not do is refused",
  },
  { factor: "Instructions", effect: "guides", notes: "cannot grant tools or lift limits" },
  {
    factor: "How far ahead it looks",
    effect: "narrows",
    notes: "only shifts within the horizon are considered",
  },
];

export const DOC_SECTIONS: DocSection[] = [
  {
    id: "demand-forecasting",
    title: "Demand forecasting",
    summary: "Reports forecast client demand or staffing demand from the last 8 weeks of your own history.",
    body: [
      {
        kind: "p",
        text: "The Reports screen offers one forecast, chosen by client tracking: with clients on, Client Demand (projected visits and hours per client for the chosen range, next to what is booked); with clients off, Staffing Demand (projected staff needed per day per location, next to who is rostered).",
      },
      {
        kind: "list",
        items: [
          "Both average the organisation's own history over the last 8 weeks, counting days in the organisation's time zone.",
          "Staffing Demand averages each weekday separately per location. Client Demand takes each client's average visits and hours per week and scales them to the length of the range, averaging only over the weeks in which the client appears.",
          "The gap column reads red when short, amber when over, and “ok” within half a person.",
          "“Based on” gives the weeks of history behind a row; fewer than 3 is labelled “thin”.",
          "The trend compares the recent half of the lookback with the older half and says rising or falling only beyond a 15 % change.",
        ],
      },
      {
        kind: "p",
        text: "There is no seasonality, holiday handling or outside signal. A new organisation sees “not enough history to forecast yet” until a few weeks have been worked.",
      },
    ],
  },
  {
    id: "clicking-a-name",
    title: "Clicking a name",
    summary:
      "Lists open the full profile; everywhere else a name opens a small card without leaving the screen.",
    body: [
      {
        kind: "p",
        text: "On the staff and client lists a click on a row opens the full profile page. Everywhere else (Who's In, Attendance, the shift detail panel) a click on a name opens a small card with contact details, current status and next shift.",
      },
      {
        kind: "list",
        items: [
          "“View full profile” on the card opens the profile; Ctrl-click (Command-click on a Mac) opens it in a new tab; right-click copies a link.",
          "Escape or a click outside closes the card.",
          "Card details are loaded once and reused while the screen stays open.",
        ],
      },
    ],
  },
  {
    id: "get-started-checklist",
    title: "Get started checklist",
    summary: "Owners of a new organisation see five setup steps that tick themselves off.",
    body: [
      {
        kind: "p",
        text: "New organisations see a five-step checklist: add a location, create a service type, add staff, add a client, schedule the first shift. Each step links to its page. Only owners see it.",
      },
      {
        kind: "list",
        items: [
          "A step ticks itself once the organisation has at least one matching record, wherever it was created.",
          "The list hides once all five are done.",
          "Its close button hides it on that computer for that organisation only, for good.",
        ],
      },
    ],
  },
  {
    id: "timezones",
    title: "Timezones",
    summary:
      "Every shift belongs to its location's zone, else the organisation's, and keeps its wall-clock time.",
    body: [
      {
        kind: "p",
        text: "Every shift belongs to a zone: its location's zone, else the organisation's default (UTC for a new organisation). Times typed for a shift mean that zone, wherever the user's computer is.",
      },
      {
        kind: "list",
        items: [
          "Shifts are stored as UTC instants and shown as wall-clock times in their own zone; when the device's zone differs, a short zone label (such as EST) follows the time.",
          "Repeating shifts keep their local time across daylight-saving changes. A time that does not exist on a spring-forward day is read with the offset before the gap (02:30 becomes 03:30); a time that occurs twice on a fall-back day is the first of the two.",
          "An end time earlier than the start time means the next morning; an end equal to the start is refused, and so is a shift longer than 24 hours.",
          "Reports use the organisation's default zone.",
        ],
      },
    ],
  },
  {
    id: "recurring-shift-generation",
    title: "Recurring shift generation",
    summary: "A repeating shift is generated 90 days ahead in the background and topped up automatically.",
    body: [
      {
        kind: "p",
        text: "Saving a repeating shift creates the series at once and generates its occurrences for the next 90 days (in the organisation's zone) in the background. The dialog closes immediately and the calendar refreshes every couple of seconds while generation runs; the notification bell announces “Recurring shifts created” or “Couldn't create recurring shifts”.",
      },
      {
        kind: "list",
        items: [
          "A background task tops every series up to 90 days ahead, so an endless series never runs out.",
          "Rules repeat daily, weekly or monthly with an interval and days; a monthly series skips months without its day.",
          "Independently, the schedule reloads about once a minute.",
        ],
      },
    ],
  },
  {
    id: "late-vs-missed",
    title: "Late vs missed shifts",
    summary:
      "Late is a live state after a threshold; missed is recorded only after the end plus a grace period.",
    body: [
      {
        kind: "list",
        items: [
          "Late is a live state: a person with no clock-in shows as late once the “Late after” threshold has passed (default 10 minutes after the start). Nothing is recorded, and it clears the moment they clock in.",
          "Missed is recorded only after the shift's end plus the grace period (default 15 minutes), per person, on published shifts only, and never for shifts that ended more than 7 days ago or before automatic flagging was switched on.",
          "Staff can give a reason for a missed shift on the staff page (off sick, emergency, transport, was there but forgot to clock in, and so on); the answer shows on the attendance queue and notifies managers.",
        ],
      },
      {
        kind: "p",
        text: "Every flag needs an outcome: Unexcused (counts against the person), Excused (recorded, not held against them) or They actually worked it (the shift returns to completed and the real times are entered on the who's-in board). Removing a flag returns the shift to published, and the automatic check never raises it again. Managers can flag by hand from the shift panel, which covers people who clocked in and left.",
      },
      {
        kind: "p",
        text: "The “Not clocked in” and “Missed shift” staff alerts are separate: they nudge the person, they do not decide what counts as late or missed.",
      },
    ],
  },
  {
    id: "cancelling-vs-deleting",
    title: "Cancelling vs deleting shifts",
    summary:
      "Cancel keeps the shift and its history; delete removes it for good and is for mistakes and drafts.",
    body: [
      {
        kind: "p",
        text: "Cancel keeps the shift on the calendar with a red Cancelled badge and an optional reason, preserving its history. Delete removes it for good and is meant for mistakes and drafts.",
      },
      {
        kind: "list",
        items: [
          "Deleting is refused when anyone clocked in or out on the shift, when it is approved for payroll or billing, or when it is in progress or completed.",
          "On a series both ask for the scope (this shift, this and following, all in the series; future occurrences only). A series delete is refused while any shift of the chosen range has such activity, and the refusal names the last such visit.",
          "Removing this-and-following or all also ends the recurrence rule, so the 90-day top-up does not bring the shifts back.",
          "Pending pickup claims on removed shifts are voided and their claimants notified.",
          "Both need the shifts.cancel permission and respect the cancellation cutoff.",
        ],
      },
    ],
  },
  {
    id: "multiple-workplaces",
    title: "Staff in multiple workplaces",
    summary: "One e-mail address is one person across the service; each workplace keeps its own record.",
    body: [
      {
        kind: "p",
        text: "One e-mail address identifies a person across the whole service. A person who belongs to several organisations picks a workplace after signing in on the staff page and works in one at a time.",
      },
      {
        kind: "list",
        items: [
          "An existing user is added through the staff screen's login dialog with an invitation, shown as “Invite pending” until the person accepts it with the code mailed to them. Nobody is joined automatically, and the invitation can be revoked.",
          "Switching workplace first uploads any clock activity still waiting and is blocked until that succeeds.",
          "Each organisation keeps its own record, role and pay for the person.",
        ],
      },
    ],
  },
  {
    id: "break-tracking",
    title: "Break tracking",
    summary: "Off by default; when on, shifts carry a paid break allowance and staff start and end breaks.",
    body: [
      {
        kind: "p",
        text: "Off by default; switched on under Settings → Scheduling → Work hours. Then a shift offers a break allowance in minutes (copied to every occurrence of a series), and the staff page offers Start break after clock-in and End break.",
      },
      {
        kind: "list",
        items: [
          "Breaks are paid and not deducted; a shift stays in progress during a break.",
          "Going over the allowance warns the person live and is flagged on the shift's timesheet.",
          "Switching tracking off hides the field and the button; saved allowances stay but have no effect.",
        ],
      },
    ],
  },
  {
    id: "split-shifts",
    title: "Split shifts (service segments)",
    summary:
      "A shift can be split into contiguous segments, each with its own service type, pay and billing.",
    body: [
      {
        kind: "p",
        text: "A shift can be split into contiguous segments, each with its own service type. Together they cover the shift exactly, without gaps or overlaps, and the editor keeps the boundaries chained.",
      },
      {
        kind: "list",
        items: [
          "Pay is computed per segment by the normal rule (the segment's service type, its required skills, the person's highest current pay rate among them, else their highest rate overall); billing per segment with the segment's service type, client rates first.",
          "Series copy segments to every occurrence at the same times of day. Moving a shift carries its split along; changing its length without new segments is refused.",
          "The export has one row per staff member per segment; dashboard money figures sum the segments.",
          "The board shows one block with a split marker in the first segment's colour.",
        ],
      },
    ],
  },
  {
    id: "open-shift-pickup",
    title: "Open-shift pickup",
    summary:
      "Eligible staff claim published, unassigned shifts flagged open; a manager approves unless auto-approve is on.",
    body: [
      {
        kind: "p",
        text: "An open shift is a published, unassigned shift flagged open for pickup. Only eligible staff (holding every skill the service type requires, with no overlapping shift of their own) see it and are notified when it is published or flagged.",
      },
      {
        kind: "list",
        items: [
          "By default a manager approves each claim; approving one assigns the shift and declines the other pending claims with a notification.",
          "With auto-approve the first eligible claim wins, except one that would pass the weekly hours limit.",
          "Pending claims carry the advisory flags “Outside availability” (evaluated in the organisation's zone) and “Overtime risk”; neither blocks approval.",
          "Assigning someone by hand, cancelling the shift or removing the flag cancels pending claims and notifies the claimants; claims on started shifts expire.",
          "Several people for one slot need one shift each.",
        ],
      },
    ],
  },
  {
    id: "time-off-requests",
    title: "Time-off requests",
    summary: "Staff ask for whole days off; approval takes them out of recommendations and open shifts.",
    body: [
      {
        kind: "p",
        text: "Staff ask for whole days off from the staff page: a date range, a type (vacation, sick, personal, other) and an optional reason, dates read in the organisation's zone. Same-day requests are allowed, past dates are not.",
      },
      {
        kind: "list",
        items: [
          "While pending nothing changes; managers are notified and see how many of the person's shifts fall in the range.",
          "Once approved, the person drops out of recommendations and open shifts for those days and is notified, with the manager's note.",
          "Existing shifts are never unassigned automatically; approval warns how many remain.",
          "A request may not overlap the person's own pending or approved requests.",
          "Staff may withdraw a pending request at any time and an approved one before it starts.",
          "Weekly availability is a separate setting.",
        ],
      },
    ],
  },
  {
    id: "requests-permissions",
    title: "Requests page permissions",
    summary: "Four permissions control viewing and acting on swap, claim and time-off requests.",
    body: [
      {
        kind: "p",
        text: "The Requests page is governed by four permissions of the role matrix (Settings → Permissions): viewing requests, and acting on swaps, on open-shift claims and on time off. Viewing and acting are separate: a role can see the queue without being able to approve or decline.",
      },
      {
        kind: "p",
        text: "By default owners, managers and schedulers hold all four; office users hold none. Owner permissions are fixed; changes for other roles take effect the next time affected users sign in.",
      },
    ],
  },
  {
    id: "copy-last-week",
    title: "Copy last week",
    summary: "Copies last week's manual shifts into the shown week as drafts, without duplicates.",
    body: [
      {
        kind: "p",
        text: "Copies the previous week's shifts into the shown week as drafts: manually created shifts only (times, location, service type, client, notes, break allowance, open-for-pickup flag), moved by exactly seven days on the wall clock of their own zone. Cancelled shifts and series occurrences are left out.",
      },
      {
        kind: "list",
        items: [
          "Assignments can be carried over, skipping people who are inactive, on approved time off that day or already booked at that time; the result reports how many were dropped.",
          "A shift identical to one already in the target week (same times, location, service type and client) is skipped, so copying twice creates no duplicates.",
        ],
      },
    ],
  },
  {
    id: "client-tracking",
    title: "Client tracking (on/off)",
    summary:
      "With client tracking off, clients disappear from shifts and the forecast switches to staffing demand.",
    body: [
      {
        kind: "p",
        text: "Client tracking is on for a new organisation. Switched off, the client field, client lists and client billing rates are hidden, the Reports forecast becomes Staffing Demand, and the staff page shows the role or service type on shift cards instead of a client name. Data already entered is kept.",
      },
    ],
  },
  {
    id: "staff-shift-notifications",
    title: "Staff shift notifications",
    summary:
      "Five timed alerts go to staff by e-mail and to their list on the staff page, once per shift and time.",
    body: [
      {
        kind: "p",
        text: "The Notifications tab switches five alerts on or off for the whole organisation and sets their offset, 0 to 1440 minutes (a typed value above 1440 is saved as 1440). A new organisation starts with the defaults in brackets:",
      },
      {
        kind: "list",
        items: [
          "Shift starting soon (on, 15 min before): the offset before the start, if the person has not clocked in.",
          "Not clocked in (on, 10 min after): the offset after the start, if there is still no clock-in.",
          "Missed shift (off, 30 min after): the offset after the start with still no clock-in. It is an escalation, so with both on its offset must be more minutes than that of Not clocked in; the save is refused otherwise.",
          "Shift ending soon (on, 10 min before): the offset before the end, if the person is clocked in.",
          "Missed clock-out (on, 15 min after): the offset after the end, if the person is still clocked in.",
        ],
      },
      {
        kind: "p",
        text: "There are no phone push notifications here: a background task checks every minute, and each due alert goes to the person's notification list on the staff page and as an e-mail whose subject is the alert's name. It reaches each active person assigned to a published or in-progress shift who has an e-mail address. Drafts send nothing until they are published.",
      },
      {
        kind: "list",
        items: [
          "Each alert is sent once per person, shift and moment (the shift's start, or its end for the end alerts): a shift that is moved is told again for its new time, and a restart never repeats one.",
          "An alert is never sent late after downtime: starting soon only before the start (an offset of 0 fires within the minute of the start), not clocked in and missed shift only until the end, ending soon only before the end, missed clock-out only while the person is still clocked in and at most 12 hours after it fell due.",
        ],
      },
    ],
  },
  {
    id: "draft-vs-published",
    title: "Draft vs published shifts",
    summary: "Shifts start as drafts that staff cannot see; publishing shows them and lets alerts fire.",
    body: [
      {
        kind: "p",
        text: "Every shift starts as a draft, visible on the desktop but not to staff and without notifications or integrations. Publishing makes it visible to the assigned staff, lets the alerts fire and sends the published event to automations, chat and webhooks.",
      },
      {
        kind: "list",
        items: [
          "“Publish now” when creating a shift publishes it (for a series, every occurrence).",
          "Drafts can be published singly, in bulk from the list, or for a whole series with a scope.",
          "Publishing touches only drafts, so publishing a series again is safe. It is not an edit, so the edit cutoff does not apply.",
        ],
      },
    ],
  },
  {
    id: "assigning-recurring",
    title: "Assigning staff to recurring shifts",
    summary: "Assignments save at once; on a series the scope decides which future occurrences change.",
    body: [
      {
        kind: "list",
        items: [
          "Assignments are saved as soon as a person is picked.",
          "On a series the user chooses the scope (this shift, this and following, all in the series); occurrences the person already holds are skipped; only future occurrences (plus the clicked one) change, and cancelled or completed occurrences never do.",
          "Every occurrence filled this way is withdrawn from pickup and its pending claims are declined with a notification.",
          "Dragging a shift between staff rows moves only that occurrence.",
        ],
      },
    ],
  },
  {
    id: "worked-vs-scheduled",
    title: "Long & short shifts (worked vs scheduled)",
    summary:
      "The worked window runs from first clock-in to last clock-out; beyond 10 minutes either way is long or short.",
    body: [
      {
        kind: "p",
        text: "The worked window runs from the earliest clock-in to the latest clock-out on the shift; the variance is worked length minus scheduled length, without deducting breaks.",
      },
      {
        kind: "list",
        items: [
          "Within 10 minutes either way is on time.",
          "More than 10 minutes over is long (shown as, for example, +25m); more than 10 under is short (for example −40m).",
          "A clock-in without clock-out shows as clocked in; no clock-in shows “—”.",
          "Adjusting a clock event updates the variance. The shift variance report lists the clocked shifts of a range with scheduled and worked hours and totals.",
        ],
      },
    ],
  },
  {
    id: "email-verification",
    title: "Email verification at signup",
    summary: "A new organisation's owner confirms a 6-digit code before signing in.",
    body: [
      {
        kind: "p",
        text: "A new organisation's owner gets a 6-digit code by e-mail and cannot sign in on the desktop or the staff page until it is entered. Here mail never leaves the machine: the code is in the service's mail log.",
      },
      {
        kind: "list",
        items: [
          "A code expires after 15 minutes and allows 5 attempts.",
          "A new code can be sent at most once a minute and replaces the earlier one.",
          "Signing in before verifying leads back to code entry.",
          "Accounts created by an office user (staff logins, team members) count as verified.",
        ],
      },
    ],
  },
  {
    id: "recommendations",
    title: "Staff recommendation algorithm",
    summary: "Each active, unassigned person is scored from 100 and the best five are suggested.",
    body: [
      {
        kind: "p",
        text: "When a shift's panel opens, every active staff member not on the shift and not on approved time off that day is scored and the best five are suggested. Scores start at 100 and are adjusted by the factors below. Staff with a scheduling conflict, or missing a pay rate when the service type requires skills, are left out of the five but can still be found by search. Availability is read in the shift's zone.",
      },
      { kind: "table", rows: RECOMMENDATION_FACTORS },
      {
        kind: "p",
        text: "The weekly limit defaults to 40 hours at 1.5× (Settings → Scheduling → Work hours).",
      },
    ],
  },
  {
    id: "timezones-shift-times",
    title: "Timezones & shift times",
    summary:
      "Shifts and punches are UTC instants shown in the shift's zone; repeating shifts anchor to their location's zone.",
    body: [
      {
        kind: "list",
        items: [
          "Shifts and clock punches are stored as UTC instants; times are shown in the shift's zone, with a zone label when the device's zone differs.",
          "A repeating shift's start and end are anchored to its location's zone.",
          "Each location picks an IANA zone or inherits the organisation default, which also serves repeating shifts without a location and starts as UTC.",
          "Weekly availability is compared with a shift in the zone of the shift's location.",
          "The shift editor shows in which zone a repeating shift's times are saved.",
        ],
      },
    ],
  },
  {
    id: "offline-clocking",
    title: "Mobile offline clock-in / clock-out",
    summary: "Punches made without a connection keep their moment and upload later without duplicates.",
    body: [
      {
        kind: "p",
        text: "Punches made without a connection are kept and uploaded when the connection returns, when the page comes back to the foreground, or on a periodic retry. A punch keeps the moment of the tap, so it may appear late but with the right time.",
      },
      {
        kind: "list",
        items: [
          "Each queued punch carries an identifier made by the device, which the service uses as its key: a repeated upload creates no duplicate.",
          "Punches are accepted up to 7 days back; punches from two devices are reconciled by time.",
        ],
      },
    ],
  },
  {
    id: "app-updates",
    title: "App updates — optional vs. required",
    summary:
      "The desktop program offers optional updates in a banner and locks only when the service requires a newer version.",
    body: [
      {
        kind: "p",
        text: "The desktop program looks for updates at launch and every 6 hours and offers an optional one in a blue banner: one click downloads it, checks its signature and restarts. Nothing unsigned is ever installed.",
      },
      {
        kind: "p",
        text: "When the service reports a minimum version above the installed one, the whole program, sign-in included, is replaced by an update screen whose button downloads and relaunches. Without a connection the program never locks the user out.",
      },
    ],
  },
  {
    id: "natural-language",
    title: "Natural-language shift entry (Apple Intelligence)",
    summary: "Free-text shift entry needs an on-device model; where there is none, the box is hidden.",
    body: [
      {
        kind: "p",
        text: "Where an on-device language model is available, the shift form offers a free-text box whose text is parsed on the device into a pre-filled form, never saved by itself, and a beta “AI Schedule” button turns one description into several shifts shown for review. This desktop program has no device model, so the box and the button are hidden.",
      },
      {
        kind: "list",
        items: [
          "Nothing is saved until Create; rows missing a date or time are flagged and skipped.",
          "The model may only choose among the organisation's real staff, location and service-type names; names are matched to records case-insensitively and exactly, and unmatched fields stay empty.",
          "Repeating requests yield a recurrence rule, single ones a date; times are 24-hour HH:mm.",
          "A matched person is assigned automatically only to one-off shifts.",
        ],
      },
    ],
  },
  {
    id: "financials",
    title: "Dashboard financials — revenue, cost & margin",
    summary: "Revenue from billing rates, cost from pay rates, margin as an amount and a percentage.",
    body: [
      {
        kind: "list",
        items: [
          "Cost uses each person's pay rate for the work's required skills in force on the shift's date (their highest among the skills, else their highest rate overall), with hours over the weekly limit at the overtime multiplier.",
          "Revenue uses the billing rate of the service type for the client, else the type's default rate, in force on the shift's date.",
          "Margin is revenue minus cost, shown as an amount and as a percentage of revenue; negative margins are red.",
          "Money widgets are offered only to owners and managers; each user's widget layout is saved to their account.",
        ],
      },
    ],
  },
  {
    id: "geofenced-clocking",
    title: "Mobile app sections & geofenced clocking",
    summary: "Settings → Mobile chooses what staff see; a geofence makes them be on site to clock in or out.",
    body: [
      {
        kind: "p",
        text: "Settings → Mobile switches the Clock, Availability and Time off sections of the staff page. With the geofence on, clocking in or out on a shift whose location has coordinates needs the device within the allowed distance (20–5000 m, default 150) of the location's centre.",
      },
      {
        kind: "list",
        items: [
          "A worker outside the fence sees the current distance and how close to get, and the clock button stays disabled until inside.",
          "Without location access a fenced shift cannot be clocked; unfenced shifts work and record the position when available.",
          "Breaks are never fenced. Offline punches are tested at the moment of the tap and again by the service on upload.",
          "Browsers give the position only to pages opened over https or from the device itself.",
        ],
      },
    ],
  },
  {
    id: "day-timeline",
    title: "Mobile day timeline",
    summary: "The staff schedule draws a day to scale with coloured start dots and a red now line.",
    body: [
      {
        kind: "list",
        items: [
          "The span runs from one hour before the first shift to one hour after the last (including the current time on today), at least seven hours; today opens at the current time, other days at their first shift.",
          "Each shift's start dot is coloured by state (service-type colour when scheduled, green when clocked in, amber on break, grey when completed, red when cancelled), hollow before the start and filled once started or finished.",
          "Today has a red line at the current time, moved every minute.",
          "Overlapping shifts share the width side by side; overnight shifts are cut at the end of their first day; very short shifts keep a minimum height and drop their subtitle, then their time range.",
          "Split shifts colour the block's edge by segment, each in proportion to its length.",
        ],
      },
    ],
  },
  {
    id: "getting-support",
    title: "Getting support",
    summary: "The help button sends a subject and description with your account details attached.",
    body: [
      {
        kind: "p",
        text: "The help button in the top bar opens a form asking only for a subject and a description; the sender's name, e-mail, organisation, role, program version and current page are attached automatically. Messages go to the operator's support inbox, stay open there until closed, and are answered by e-mail to the account's address.",
      },
    ],
  },
  {
    id: "office-agents",
    title: "Office Agents",
    summary:
      "Agents work with scheduler permissions inside cutoffs and limits, in preview until you switch it off.",
    body: [
      {
        kind: "list",
        items: [
          "Preview mode is on at hire: the agent lists what it would do without changing anything.",
          "An agent works with the scheduler role's permissions and within the shift policy cutoffs, with no login of its own.",
          "A run makes at most 20 changes and is bounded by time, step and AI-spend limits; every run and action is listed with undo, and work is attributed to the agent in the audit log.",
          "After three failures in a row it pauses for 24 hours; after five it switches off. Runs with nothing to do are recorded as not run.",
        ],
      },
      { kind: "table", rows: AGENT_FACTORS },
    ],
  },
  {
    id: "webhooks-and-chat",
    title: "Webhooks and chat posts",
    summary:
      "Shift events reach Slack, Teams and your own servers as signed, retried, replayable deliveries.",
    body: [
      {
        kind: "p",
        text: "Shift events are published, updated, cancelled (deleting a published shift sends cancelled too, with the mode in the payload), staff assigned and staff unassigned. Each is recorded in the same transaction as the change: a refused change sends nothing, a saved one is never lost. Drafts send nothing until published. A change to several shifts at once sends one webhook event per shift sharing an operation id, but one chat post per kind of event and one notification and mail per person.",
      },
      {
        kind: "p",
        text: "The Automations matrix decides what each event sets off: notifying the assigned staff (their list on the staff page and a mail), notifying the office (the bell of everyone who may edit shifts, for cancellations and unassignments), and posting to Slack or Teams once connected. Until an organisation changes a rule, both notifications are on for every event they support and the chat posts are on for published and cancelled shifts; the first change keeps these defaults and changes only its own cell.",
      },
      {
        kind: "p",
        text: "A webhook receives the events ticked in its editor (none ticked means all); a paused webhook receives nothing. Chat posts list each shift's local day and times in the shift's zone, location, service type and staff names. Nothing sent out carries shift notes, client addresses or contact details.",
      },
      {
        kind: "list",
        items: [
          "The first attempt follows the change within about a second. A 2xx answer is delivered.",
          "Redirects, 408, 425, 429, 5xx answers, time-outs and refused connections are retried from 10 seconds, doubling up to an hour, or after the receiver's Retry-After; after 12 attempts the delivery is dead.",
          "Any other 4xx answer, an address that is not allowed, or a deleted webhook makes the delivery dead at once.",
          "Addresses must be http or https, at most 2,048 characters, and may not point at loopback, private, link-local or other reserved networks, however the address is written; they are checked on save and again before every attempt.",
          "Each endpoint's log keeps 30 days of deliveries, newest first, with a Dead letters view. Replay sends the same payload again as a new delivery (not while the original is still pending); Send test sends a test event.",
        ],
      },
      {
        kind: "p",
        text: "Each webhook request is a JSON POST signed with the webhook's secret, which the list shows only as its last four characters. The headers are X-Rotaly-Timestamp (Unix seconds), X-Rotaly-Signature: v1=<hex>, the HMAC-SHA256 of the timestamp, a dot and the exact body, X-Rotaly-Delivery, the same id on every attempt of one delivery, and X-Rotaly-Event. After Rotate secret, requests carry a second v1 signature made with the old secret for 24 hours. To check a request in Node:",
      },
      {
        kind: "code",
        text: [
          'const ts = req.headers["x-rotaly-timestamp"];',
          "if (Math.abs(Date.now() / 1000 - Number(ts)) > 300) return false; // refuse old replays",
          'const expected = createHmac("sha256", secret).update(`${ts}.${rawBody}`).digest();',
          'return req.headers["x-rotaly-signature"].split(",").some((part) => {',
          '  const got = Buffer.from(part.trim().replace(/^v1=/, ""), "hex");',
          "  return got.length === 32 && timingSafeEqual(got, expected);",
          "});",
        ].join("\n"),
      },
    ],
  },
];
