# Tests that mostly wait (a server answering late, a time limit running out) take a quarter
# of a core's slots when scripts/run-ctest schedules them: each used under a fifth of a core
# over its run (CPU time over wall time, measured one at a time). Every other test takes a
# whole core, four slots. Plain `ctest -jN` ignores these slots.
# Add a test here only after measuring it (`/usr/bin/time` on its command: user plus
# system under a fifth of elapsed); one that works the processor belongs to a core.
set(_waiting_tests
  "LostAnswerE2E\\."
  "TwoCop(ies|yRecords)E2E\\."
  "^ApiClient\\.AWriteAfterAPauseLongerThanTheServersIdleCloseIsAnswered$"
  "^BillEntry\\.AnUncertainCreationAsksBeforeCreatingAgain$"
  "^BillItems\\.ALostAnswerLooksAtTheBillsLines$"
  "^BillPayment\\.(DeliveryChecksAndOutcomes|LinkScreenLooksUpDeliversAndKeepsItsMode)$"
  "^BillSummary\\.(RemovalOutcomes|RemovalTimeOutLostConnectionAndOneRequestPerLine|ShopNameStandsWithoutItsLogo)$"
  "^BillingDetail\\.QuantityUpdateOutcomesEachHaveTheirNotice$"
  "^BookingDetail\\.(StatusRequestFailuresShowTheirNotices|WorkdoneWhoseBillAnswerIsLostReadsTheBillAgain)$"
  "^BookingDetailE2E\\.AConnectionClosedAsARequestArrivesResendsTheReadButNotTheStep$"
  "^BusyFocus\\.(AfterALostDeliveryTheFocusStaysOnDeliveredAndReturnChecksAgain|AfterNotSavedTheFocusIsOnTheActionAndReturnSendsAgain)$"
  "^ClientPayments\\.RefusalsAndFailuresLeaveNothingToPay$"
  "^ClothRates\\.ValidationMessagesInOrderAndSaveFailuresKeepTheInput$"
  "^DailyExpenses\\.ALostSaveIsLookedForInTheDaysList$"
  "^DashboardTiles\\.FailedLoadFallsBackToTheCacheAndWarnsOnce$"
  "^DeliveryDays\\.EverySaveOutcomeKeepsWhatWasTyped$"
  "^EditClient\\.UpdateOutcomesAndTheOfflineSpell$"
  "^NoBillPayment\\.DeliveryAnswersAndTheResultMap$"
  "^NotificationList\\.ATapMarksReadRefreshesTheBadgeAndOpensTheBooking$"
  "^NotificationRouting\\.AnEmployeeReachesOnlyTheAreasTheFlagsAllow$"
  "^ShopTiming\\.EveryWriteOutcomeShowsItsTextAndKeepsWhatWasTyped$"
  "^TicketDetailPage\\.ACloseLeftUnknownIsCheckedBeforeItIsSentAgain$"
  "^TicketsTab\\.CreateFailuresKeepTheSheetAndItsText$"
  "^Uploads\\.PartsNamesAndTheLimitThatEndsAtTheHeaders$")
list(JOIN _waiting_tests "|" _waiting_pattern)
foreach(_test IN LISTS unit_tests_TESTS screen_tests_TESTS e2e_tests_TESTS)
  if(_test MATCHES "${_waiting_pattern}")
    set_tests_properties("${_test}" PROPERTIES RESOURCE_GROUPS "cpus:1")
  else()
    set_tests_properties("${_test}" PROPERTIES RESOURCE_GROUPS "cpus:4")
  endif()
endforeach()
