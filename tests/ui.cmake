tocalet_widget_test(test_StripModel)
tocalet_widget_test(test_StripWindow)
tocalet_widget_test(test_ProgressBar)
tocalet_widget_test(test_QtTranslations)
tocalet_widget_test(test_ErrorBox)
tocalet_widget_test(test_StripWindowSettings)
tocalet_widget_test(test_StripWindowAlarms)
# The marks again at a screen scale of 2, where the same layout is drawn in twice the pixels.
gtest_discover_tests(test_StripWindowAlarms DISCOVERY_TIMEOUT 30 TEST_PREFIX "Scale2."
                     TEST_FILTER "MarkPlaces.EveryMark*" PROPERTIES ENVIRONMENT "QT_SCALE_FACTOR=2")
tocalet_widget_test(test_StripWindowOptions)
tocalet_widget_test(test_CounterLabel)
tocalet_widget_test(test_FlashLook)
tocalet_widget_test(test_AudienceWindow)
tocalet_widget_test(test_PresetMenu)

# The network view in this process, over real sockets on the loopback addresses.
find_package(Qt6 REQUIRED COMPONENTS Network WebSockets)
tocalet_widget_test(test_NetworkView Qt6::Network Qt6::WebSockets)
